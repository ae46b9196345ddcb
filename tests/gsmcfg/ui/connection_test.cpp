// A module that does not answer, through the main window of each build: over TCP (a listener that
// takes the connection and stays silent, nothing listening, a connection never made) and over a
// pseudo-terminal with nothing behind it. The messages name where the module was awaited and why
// or what to check; the waits count their seconds down in the status line. The exchange's timers
// run in virtual time, the real link's events in the real event loop.
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/ui/edits.h"
#include "gsmcfg/ui/spin_edit.h"
#include "platform/widgets/serial_port_picker.h"
#include "tests/support/pty_pair.h"
#include "tests/support/wait.h"

#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace gsm;

namespace {

const QString kNoConnection = QStringLiteral("Brak połączenia ze zdalnym urządzeniem!");
const QString kCheckTcp =
    QStringLiteral("Sprawdź, czy to port konfiguracyjny modułu (a nie port odczytu danych) i "
                   "czy moduł jest zalogowany do sieci GPRS.");
// For an address that does not take the connection.
const QString kCheckAddress =
    QStringLiteral("Sprawdź, czy adres IP i port TCP to adres modułu i jego port konfiguracyjny (a nie port "
                   "odczytu danych) oraz czy moduł jest włączony i zalogowany do sieci GPRS.");
const QString kCheckUsb =
    QStringLiteral("Sprawdź, czy to port USB modułu, oraz podłączenie kabla USB i zasilanie modułu.");

// A main window of one build on the real ports, in virtual time.
struct WindowOnRealPorts
{
    platform::VirtualTime vt;
    platform::DialogRecorder dialogs;
    std::unique_ptr<GsmMainForm> form;

    explicit WindowOnRealPorts(Build build) : form(FormOnModule::makeForm(build)) { form->show(); }

    template <class W> W *control(const char *name) const
    {
        W *w = form->findChild<W *>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QString status() const { return control<QLabel>("stbStatusText")->text(); }
    void overGprs(const QString &address, quint16 port)
    {
        QTest::mouseClick(control<QRadioButton>("rbGPRS"), Qt::LeftButton);
        control<IpAddressEdit>("edModuleIP")->setText(address);
        control<TSpinEdit>("seModuleTCPPort")->setValue(port);
    }
    void read() { QTest::mouseClick(control<QPushButton>("btnReadDevice"), Qt::LeftButton); }
    // Seconds of virtual time, then the status line as it then reads.
    QString after(int ms)
    {
        vt.advance(ms);
        return status();
    }

    // A module that took the link and says nothing.
    struct Silence
    {
        QString waiting;                     // the status of the first request's wait
        std::function<QByteArray()> arrived; // what has reached the module's end of the link
        QByteArray request;                  // how the first request begins
        QString requestName;                 // as the message names it
        QString where;
        QString check;
    };
    // From the first request, a second after the link came up: its wait counts down, the
    // watchdog ends it nine seconds on, and a second later the message names where the module
    // was awaited, the request and what to check.
    void silentToTheEnd(const Silence &s)
    {
        const QString waiting = s.waiting + QStringLiteral(" (czekam na odpowiedź najwyżej %1 s)");
        EXPECT_EQ(after(1000), waiting.arg(9));
        QByteArray got;
        ASSERT_TRUE(waitUntil(
            [&] {
                got += s.arrived();
                return got.endsWith('\x7E') && got.size() > 8;
            },
            kEventLimitMs));
        EXPECT_TRUE(got.startsWith(s.request)) << got.toHex().toStdString();
        EXPECT_EQ(after(1000), waiting.arg(8));
        EXPECT_EQ(after(3500), waiting.arg(5)); // 4.5 s left
        EXPECT_EQ(after(3500), waiting.arg(1));
        EXPECT_TRUE(dialogs.texts().isEmpty());
        EXPECT_EQ(after(1000), QStringLiteral("Rozłączanie..."));
        EXPECT_EQ(after(1000), QStringLiteral("Rozłączony."));
        EXPECT_EQ(dialogs.texts(),
                  QStringList{QStringLiteral("Urządzenie nie odpowiada!\n%1: brak odpowiedzi na "
                                             "żądanie „%2”; moduł nic nie przesłał przez 9 s.\n%3")
                                  .arg(s.where, s.requestName, s.check)});
        EXPECT_EQ(dialogs.entries().constLast().kind, platform::MsgKind::Error);
    }
};

class GsmConnectionMessages : public OneDeviceFixture, public ::testing::WithParamInterface<Build>
{
};

} // namespace

TEST_P(GsmConnectionMessages, AModuleThatTakesTheTcpConnectionAndSaysNothing)
{
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    const QString where = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
    WindowOnRealPorts w(GetParam());
    w.overGprs(QStringLiteral("127.0.0.1"), listener.serverPort());
    w.read();
    EXPECT_EQ(w.status(), QStringLiteral("Łączenie... (%1, czekam najwyżej 10 s)").arg(where));
    ASSERT_TRUE(waitUntil([&] { return w.status() == QStringLiteral("Połączony."); }, kEventLimitMs));
    ASSERT_TRUE(waitUntil([&] { return listener.hasPendingConnections(); }, kEventLimitMs));
    QTcpSocket *module = listener.nextPendingConnection();
    ASSERT_NO_FATAL_FAILURE(
        w.silentToTheEnd({QStringLiteral("Logowanie do modułu ..."), [module] { return module->readAll(); },
                          QByteArray::fromHex("7EFF031205"),
                          QStringLiteral("Logowanie do modułu (polecenie 05)"), where, kCheckTcp}));
    EXPECT_EQ(w.dialogs.entries().constLast().caption, GsmMainForm::captionOf(GetParam()));
}

TEST_P(GsmConnectionMessages, NothingListensAtTheModulesAddress)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    WindowOnRealPorts w(GetParam());
    w.overGprs(QStringLiteral("127.0.0.1"), closed);
    w.read();
    ASSERT_TRUE(waitUntil([&] { return !w.dialogs.texts().isEmpty(); }, kEventLimitMs));
    // Told at once, with the system's reason and what to check, long before the ten seconds.
    EXPECT_EQ(w.dialogs.texts(),
              QStringList{kNoConnection +
                          QStringLiteral(
                              "\n127.0.0.1:%1: połączenie odrzucone (nikt nie nasłuchuje na tym porcie).\n")
                              .arg(closed) +
                          kCheckAddress});
    EXPECT_EQ(w.status(), QStringLiteral("Rozłączony."));
    EXPECT_EQ(w.after(20000), QStringLiteral("Rozłączony."));
    EXPECT_EQ(w.dialogs.texts().size(), 1);
}

TEST_P(GsmConnectionMessages, AConnectionNotMadeInTenSeconds)
{
    FormOnModule t(GetParam(), GetParam() == Build::XJ ? 103 : 1200);
    t.rig.port.neverConnect = true;
    const auto status = [&] { return t.form.findChild<QLabel *>(QStringLiteral("stbStatusText"))->text(); };
    QTest::mouseClick(t.form.findChild<QRadioButton *>(QStringLiteral("rbGPRS")), Qt::LeftButton);
    t.form.findChild<IpAddressEdit *>(QStringLiteral("edModuleIP"))->setText(QStringLiteral("10.1.2.3"));
    QTest::mouseClick(t.form.findChild<QPushButton *>(QStringLiteral("btnReadLog")), Qt::LeftButton);
    const QString connecting = QStringLiteral("Łączenie... (10.1.2.3:10080, czekam najwyżej %1 s)");
    EXPECT_EQ(status(), connecting.arg(10));
    t.rig.vt.advance(999);
    EXPECT_EQ(status(), connecting.arg(10));
    t.rig.vt.advance(1);
    EXPECT_EQ(status(), connecting.arg(9));
    t.rig.vt.advance(8000);
    EXPECT_EQ(status(), connecting.arg(1));
    EXPECT_TRUE(t.rig.dialogs.texts().isEmpty());
    t.rig.vt.advance(1000);
    EXPECT_EQ(t.rig.messages(),
              QStringList{kNoConnection + QStringLiteral("\n10.1.2.3:10080: moduł nie przyjął "
                                                         "połączenia w ciągu 10 s.\nSprawdź adres IP "
                                                         "i port TCP modułu oraz to, czy moduł jest "
                                                         "zalogowany do sieci GPRS.")});
    EXPECT_EQ(status(), QStringLiteral("Rozłączony."));
}

TEST_P(GsmConnectionMessages, NothingAnswersOnTheSerialPort)
{
    PtyPair pty;
    ASSERT_TRUE(pty.isValid());
    const QString device = pty.slavePath();
    setSerialPortDetector([device]() {
        return QList<platform::SerialPortItem>{{device, device.section(u'/', -1), {}}};
    });
    WindowOnRealPorts w(GetParam());
    w.control<platform::SerialPortPicker>("cbCOMPort")->choose(device);
    w.read();
    EXPECT_EQ(w.status(), QStringLiteral("Połączony."));
    ASSERT_NO_FATAL_FAILURE(
        w.silentToTheEnd({QStringLiteral("Odczyt konfiguracji ..."), [&pty] { return pty.read(1, 10); },
                          QByteArray::fromHex("7EFF03120200"), QStringLiteral("Odczyt rekordu 00 (wersja)"),
                          device, kCheckUsb}));
}

INSTANTIATE_TEST_SUITE_P(Builds, GsmConnectionMessages, ::testing::Values(Build::XJ, Build::KX),
                         [](const ::testing::TestParamInfo<Build> &i) {
                             return std::string(i.param == Build::XJ ? "XJGSMCFG" : "KX1KX3CFG");
                         });
