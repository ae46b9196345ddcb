// The meter check through the module's meter channel and the test readout over TCP, driven
// through the main window: a simulated module with a simulated meter on its meter port, in
// virtual time; the test readout's component on a fake TCP port with the meter behind it.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/ui/meter_readouts.h"
#include "meter/lzqj.h"
#include "platform/widgets/radio_group.h"
#include "sim/kx/kx_module_sim.h"
#include "sim/kx/meter_port_link.h"
#include "sim/meter/meter_sim.h"

#include "platform/port.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace kxcfg;
using namespace kxtest;

namespace {

// ---------------------------------------------------------------------------------------------
// The choices made from the typed numbers

struct CheckCase
{
    const char *typed;
    bool checked;
    meter::TLZQJLT family;
    const char *number;
};

TEST(MeterCheckTarget, FamilyAndNumberFromTheTypedNumber)
{
    const CheckCase cases[] = {
        {"123.456", true, meter::mtMRV, "123.456"},
        {"123 4567", true, meter::mtMRVOBIS, "123 4567"},
        {"1234567", true, meter::mtEMH, "01234567"},
        {"12345678", true, meter::mtLGZ, "12345678"},
        {"01234567", true, meter::mtEMH, "01234567"},
        {"12345", true, meter::mtEMH, "00012345"},
        {"1234", false, meter::mtMRV, ""},
        {"", false, meter::mtMRV, ""},
    };
    for (const CheckCase &c : cases) {
        const auto t = meterCheckTarget(QString::fromLatin1(c.typed));
        ASSERT_EQ(t.has_value(), c.checked) << c.typed;
        if (!t)
            continue;
        EXPECT_EQ(t->family, c.family) << c.typed;
        EXPECT_EQ(t->number, QString::fromLatin1(c.number)) << c.typed;
    }
}

TEST(MeterCheckTarget, TestReadoutFamilyByProducer)
{
    struct Row
    {
        int producer;
        const char *number;
        std::optional<meter::TLZQJLT> type;
    };
    const Row rows[] = {
        {0, "123 4567890", meter::mtMRVOBIS},
        {0, "123.4567890", meter::mtMRV},
        {0, "12345678", meter::mtEMH},
        {1, "12345678", meter::mtLGZ},
        {2, "1", meter::mtABB},
        {-1, "12345678", std::nullopt},
    };
    for (const Row &r : rows)
        EXPECT_EQ(remoteMeterType(r.producer, QString::fromLatin1(r.number)), r.type)
            << r.producer << r.number;
}

TEST(MeterCheckTarget, ErrorLinesOfTheTestReadout)
{
    const std::pair<int, int> rows[] = {{-20, 244},  {-1, 245},   {-3, 246},   {-7, 247},   {-9, 248},
                                        {-10, 249},  {-11, 250},  {-102, 251}, {-103, 252}, {-104, 253},
                                        {-106, 254}, {-107, 255}, {-200, 0},   {-44, 0},    {3, 246}};
    for (const auto &[code, text] : rows)
        EXPECT_EQ(remoteErrorText(code), text) << code;
}

// The version after "v." where the component can tell one; else the identification, named so.
TEST(MeterCheckTarget, TheMessageNamesTheVersionOrTheIdentification)
{
    const struct
    {
        const char *soft;
        const char *identification;
        const char *ending;
    } rows[] = {
        {"01.62", "/MRV5KMO-12345678-VP01.62\r\n", " v. 01.62"},
        {"1.09 - 1.11", "/EMH5LZM\r\n", " v. 1.09 - 1.11"},
        {"/LGZ5ZMD4104100.B23\r\n", "/LGZ5ZMD4104100.B23\r\n", ", identyfikator: /LGZ5ZMD4104100.B23"},
        {"", "/ABB5\\@V5.21\r\n", ", identyfikator: /ABB5\\@V5.21"},
    };
    for (const auto &row : rows)
        EXPECT_EQ(meterCheckMessage(QStringLiteral("T"), QStringLiteral("7"), row.soft, row.identification),
                  GetText(124) + QStringLiteral(" T nr 7") + QString::fromLatin1(row.ending))
            << row.identification;
}

// ---------------------------------------------------------------------------------------------
// The meter check through a simulated module

class MeterCheckTest : public ModuleWindowTest
{
protected:
    // The meter check ends the module session, and its message says so.
    const QString Ended = QStringLiteral(
        "Sesja z modułem została zakończona; aby dalej pracować z modułem, naciśnij „Rozpocznij”.");
    // The message of a meter check that found no meter 12345678 behind the module on the optical head.
    const QString NoMeter = GetText(126) +
                            QStringLiteral("\n/dev/ttyUSB0: licznik nr 12345678 nie odpowiedział na "
                                           "wywołanie przez port licznika modułu (czekano na "
                                           "komunikat identyfikacyjny licznika).\nSprawdź numer "
                                           "licznika i podłączenie licznika do portu licznika "
                                           "modułu.\n") +
                            Ended;
    // What the window showed when the check's message came: the status line (none: hidden) and
    // whether "Rozpocznij" was back.
    QString statusAtMessage;
    bool startAtMessage = false;
    void watchTheWindowAtTheMessage()
    {
        dialogs.onEntry = [this](const platform::DialogRecorder::Entry &) {
            statusAtMessage = f->lblStatus->isHidden() ? QString() : f->lblStatus->text();
            startAtMessage = !f->btnStart->isHidden();
        };
    }
    std::unique_ptr<sim::MeterPortLink> meterLink;
    std::unique_ptr<sim::MeterSim> meterSim;

    void SetUp() override
    {
        ModuleWindowTest::SetUp();
        meterLink = std::make_unique<sim::MeterPortLink>(module.get());
        meterSim = std::make_unique<sim::MeterSim>(meterLink.get());
    }
    void TearDown() override
    {
        f.reset();
        meterSim.reset();
        meterLink.reset();
        ModuleWindowTest::TearDown();
    }

    // A diagnostics session over the optical head, idle after block 00.
    void diagnosticsSession()
    {
        startSession(0, 1);
        ASSERT_TRUE(vt.runUntil([&] { return f->session().isIdle(); }, 30000))
            << f->Memo1->toPlainText().toStdString();
        ASSERT_FALSE(f->gbDiagnostic->isHidden());
    }
    // The meter check with this number, to its end (the module session over).
    void checkMeter(const QString &number)
    {
        f->edMeterNo->setText(number);
        click(f->btnCheckMeter);
        ASSERT_TRUE(
            vt.runUntil([&] { return !f->meters().IsConnecting && !dialogs.texts().isEmpty(); }, 120000))
            << f->Memo1->toPlainText().toStdString();
        vt.advance(500);
    }
};

// The meter found, the module session ends: the message says both, and comes over a window that
// shows the session over (no wait in the status line, "Rozpocznij" back); the daily log has it.
TEST_F(MeterCheckTest, IdentifiesTheMeterBehindTheModule)
{
    meterSim->setIdentification("LGZ5ZMD4104100.B23");
    meterSim->setAddress("12345678");
    meterSim->setRegister("D110", "98765432101");
    diagnosticsSession();
    watchTheWindowAtTheMessage();
    const int logged = kxLogLines(QStringLiteral("MeterCheck - "));
    checkMeter(QStringLiteral("12345678"));

    ASSERT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join('\n').toStdString();
    const QString text = dialogs.texts().first();
    EXPECT_TRUE(text.startsWith(GetText(124) + QLatin1Char(' '))) << text.toStdString();
    EXPECT_EQ(text, GetText(124) +
                        QStringLiteral(" ZMD nr 98765432101, identyfikator: /LGZ5ZMD4104100.B23\n") + Ended);
    EXPECT_EQ(dialogs.entries().first().kind, platform::MsgKind::Information);
    EXPECT_EQ(statusAtMessage, QString());
    EXPECT_TRUE(startAtMessage);
    EXPECT_EQ(kxLogLines(QStringLiteral("MeterCheck - ")), logged + 1);
    EXPECT_GE(kxLogLines(QStringLiteral("MeterCheck - ") + QString(text).replace(u'\n', u' ')), 1);
    EXPECT_EQ(f->meters().MeterTester->MeterType(), meter::mtLGZ);
    // The channel was asked for once; the meter signed on through it.
    EXPECT_EQ(requests().filter(QStringLiteral("03 0C")).size(), 1);
    EXPECT_GE(meterSim->signOns(), 1);
    // The check is over: its button is back, the module session ended, and the port stays the
    // configurator's.
    EXPECT_TRUE(f->btnCheckMeter->isEnabled());
    EXPECT_FALSE(f->btnStart->isHidden());
    EXPECT_FALSE(f->meters().IsConnecting);
}

TEST_F(MeterCheckTest, ASilentMeterEndsWithItsMessage)
{
    const int logged = kxLogLines(QStringLiteral("MeterCheck - "));
    meterSim->faults.silent = true;
    diagnosticsSession();
    watchTheWindowAtTheMessage();
    // While the buttons are greyed, the status line says what the check waits for, and each
    // call sent again; none of it is left once the check's message comes.
    QStringList shown;
    f->edMeterNo->setText(QStringLiteral("12345678"));
    click(f->btnCheckMeter);
    ASSERT_TRUE(vt.runUntil(
        [&] {
            const QString now = f->lblStatus->isHidden() ? QString() : f->lblStatus->text();
            if (!now.isEmpty() && (shown.isEmpty() || shown.last() != now))
                shown << now;
            return !f->meters().IsConnecting && !dialogs.texts().isEmpty();
        },
        120000));
    vt.advance(500);
    const QString check = QStringLiteral("Sprawdzanie licznika 12345678: ");
    EXPECT_TRUE(shown.contains(check + QStringLiteral("Oczekiwanie na adres/nagłówek")))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains(check + QStringLiteral("Wywołanie adresowe (po raz 2)")))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(shown.contains(check + QStringLiteral("Oczekiwanie na adres/nagłówek (po raz 3)")))
        << shown.join('\n').toStdString();
    EXPECT_TRUE(f->lblStatus->isHidden());
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(dialogs.texts().first(), NoMeter);
    EXPECT_EQ(statusAtMessage, QString());
    EXPECT_TRUE(startAtMessage);
    EXPECT_EQ(dialogs.entries().first().kind, platform::MsgKind::Error);
    EXPECT_EQ(kxLogLines(QStringLiteral("MeterCheck - ")), logged + 1);
    EXPECT_GE(kxLogLines(QStringLiteral("MeterCheck - Nie udało się zestawić połączenia z licznikiem. "
                                        "/dev/ttyUSB0: licznik nr 12345678 nie odpowiedział")),
              1);
    EXPECT_TRUE(f->btnCheckMeter->isEnabled());
    EXPECT_FALSE(f->btnStart->isHidden());
    // A failed sign-on leaves the configurator's port open: it is not the component's to close.
    EXPECT_TRUE(port->isOpen());
    EXPECT_NE(f->meters().MeterTester->FComPort(), port);
}

TEST_F(MeterCheckTest, AnotherMetersNumberFindsNoMeter)
{
    meterSim->setIdentification("LGZ5ZMD4104100.B23");
    meterSim->setAddress("87654321");
    diagnosticsSession();
    checkMeter(QStringLiteral("12345678"));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(dialogs.texts().first(), NoMeter);
}

// A meter of another maker than the typed number's form calls answers with its identification:
// the message says what it answered, not that it was silent.
TEST_F(MeterCheckTest, AMeterOfAnotherMakerIsNamedByWhatItAnswered)
{
    meterSim->setIdentification("MRV5KMO-12345678-VP01.62");
    diagnosticsSession();
    checkMeter(QStringLiteral("12345678"));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(
        dialogs.texts().first(),
        GetText(126) +
            QStringLiteral("\n/dev/ttyUSB0: licznik nr 12345678 odpowiedział na wywołanie przez port "
                           "licznika modułu komunikatem identyfikacyjnym „/MRV5KMO-12345678-VP01.62” "
                           "(licznik producenta MERVANE), który nie pasuje do wywołania licznika o "
                           "numerze w tej postaci.\nSprawdź numer licznika: od jego postaci zależy, jak "
                           "licznik jest wywoływany.\n") +
            Ended);
    EXPECT_EQ(dialogs.entries().first().kind, platform::MsgKind::Error);
    EXPECT_TRUE(f->btnCheckMeter->isEnabled());
}

TEST_F(MeterCheckTest, TheCheckKeepsTheChannelFromFallingIdle)
{
    // A slow meter: the check outlasts the channel's 12 s idle limit without being cut.
    meterSim->setIdentification("LGZ5ZMD4104100.B23");
    meterSim->setAddress("12345678");
    meterSim->faults.delayReply = 1;
    meterSim->faults.delayMs = 1500;
    diagnosticsSession();
    checkMeter(QStringLiteral("12345678"));
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts().first().startsWith(GetText(124))) << dialogs.texts().first().toStdString();
}

// The test readout's traffic view shows that readout's own traffic: the meter check, which runs
// with the view out of sight, leaves nothing in it.
TEST_F(MeterCheckTest, TheTestReadoutsTrafficViewShowsOnlyItsOwn)
{
    meterSim->setIdentification("LGZ5ZMD4104100.B23");
    meterSim->setAddress("12345678");
    diagnosticsSession();
    checkMeter(QStringLiteral("12345678"));
    ASSERT_TRUE(dialogs.texts().value(0).startsWith(GetText(124)));
    EXPECT_TRUE(f->AdTerminal1->toPlainText().isEmpty()) << f->AdTerminal1->toPlainText().toStdString();

    auto *tcp = new platform::FakePort(f.get(), platform::Port::Kind::Tcp);
    f->meters().GPRSRead->setSocketPort(tcp);
    sim::FakePortLink remoteLink(tcp);
    sim::MeterSim remote(&remoteLink);
    remote.setIdentification("MRV5KMO-12345678-VP01.62");
    remote.setReadout("1.8.0(000123.456*kWh)\r\n");
    f->rgInterface->setItemIndex(2);
    f->rgMode->setItemIndex(4);
    EXPECT_TRUE(f->AdTerminal1->toPlainText().isEmpty());
    f->edIPRemote->setText(QStringLiteral("127.0.0.1"));
    f->edRemoteMeterNumber->setText(QStringLiteral("123 4567890"));
    f->cbRemoteProducer->setCurrentIndex(0);
    click(f->btnReadRemote);
    ASSERT_TRUE(vt.runUntil([&] { return !f->btnReadRemote->isHidden(); }, 120000));
    const QString traffic = f->AdTerminal1->toPlainText();
    EXPECT_TRUE(traffic.startsWith(QStringLiteral("/MRV5KMO-12345678-VP01.62"))) << traffic.toStdString();
    EXPECT_TRUE(traffic.contains(QStringLiteral("1.8.0(000123.456*kWh)"))) << traffic.toStdString();
    EXPECT_FALSE(traffic.contains(QStringLiteral("LGZ"))) << traffic.toStdString();
}

TEST_F(MeterCheckTest, AShortNumberAsksNothing)
{
    diagnosticsSession();
    const int before = int(module->requests().size());
    f->edMeterNo->setText(QStringLiteral("1234"));
    click(f->btnCheckMeter);
    vt.advance(3000);
    EXPECT_FALSE(requests(before).contains(QStringLiteral("03 0C")));
    EXPECT_FALSE(f->meters().IsConnecting);
    EXPECT_TRUE(dialogs.texts().isEmpty());
}

TEST_F(MeterCheckTest, TheComponentLetsGoOfThePortWhenTheCheckIsOver)
{
    meterSim->setIdentification("LGZ5ZMD4104100.B23");
    meterSim->setAddress("12345678");
    diagnosticsSession();
    checkMeter(QStringLiteral("12345678"));
    EXPECT_NE(f->meters().MeterTester->FComPort(), port);
    // The port is still the configurator's: the component did not close it.
    EXPECT_TRUE(port->isOpen());
}

TEST_F(MeterCheckTest, TheModuleIsConfiguredAgainAfterTheCheck)
{
    // Over the optical head the module does not see the port close and open between sessions:
    // its meter channel ends by itself, on the next wake-up word or when it has been idle.
    port->onPeerOpened = nullptr;
    port->onPeerClosed = nullptr;
    meterSim->setIdentification("LGZ5ZMD4104100.B23");
    meterSim->setAddress("12345678");
    for (const qint64 pauseMs : {0, 15000}) {
        dialogs.clear();
        diagnosticsSession();
        checkMeter(QStringLiteral("12345678"));
        ASSERT_TRUE(dialogs.texts().value(0).startsWith(GetText(124)))
            << dialogs.texts().join('\n').toStdString();
        EXPECT_TRUE(module->meterChannelOpen());
        vt.advance(pauseMs);
        EXPECT_EQ(module->meterChannelOpen(), pauseMs == 0) << pauseMs;

        dialogs.clear();
        const int before = int(module->requests().size());
        startSession(0, 0);
        ASSERT_TRUE(vt.runUntil([&] { return f->session().isIdle(); }, 60000))
            << pauseMs << "\n"
            << dialogs.texts().join('\n').toStdString() << f->Memo1->toPlainText().toStdString();
        EXPECT_EQ(requests(before).mid(0, 5), QStringList({"01 00", "01 01", "01 02", "01 03", "03 0B"}));
        EXPECT_FALSE(module->meterChannelOpen());
        EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('\n').toStdString();
        click(f->btnEnd);
        ASSERT_TRUE(ended()) << pauseMs;
    }
}

// ---------------------------------------------------------------------------------------------
// The test readout over a TCP link to the module's transparent port

class TestReadoutTest : public WindowTest
{
protected:
    platform::VirtualTime vt{QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5))};
    std::unique_ptr<TfrmGPRS1> f;
    platform::FakePort *tcp = nullptr;
    std::unique_ptr<sim::FakePortLink> link;
    std::unique_ptr<sim::MeterSim> meterSim;

    void SetUp() override
    {
        WindowTest::SetUp();
        f = std::make_unique<TfrmGPRS1>();
        f->show();
        tcp = new platform::FakePort(f.get(), platform::Port::Kind::Tcp);
        f->meters().GPRSRead->setSocketPort(tcp);
        link = std::make_unique<sim::FakePortLink>(tcp);
        meterSim = std::make_unique<sim::MeterSim>(link.get());
        meterSim->setIdentification("MRV5KMO-12345678-VP01.62");
        f->rgInterface->setItemIndex(2);
        f->rgMode->setItemIndex(4);
        f->edIPRemote->setText(QStringLiteral("127.0.0.1"));
        f->edPortRemote->setText(QStringLiteral("2223"));
        f->edRemoteMeterNumber->setText(QStringLiteral("123 4567890"));
        f->cbRemoteProducer->setCurrentIndex(0);
    }
    void TearDown() override
    {
        f.reset();
        meterSim.reset();
        link.reset();
        WindowTest::TearDown();
    }
    void click(QWidget *w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }
    QStringList memoStat() const { return f->MemoStat->toPlainText().split(QLatin1Char('\n')); }
    bool over(qint64 ms)
    {
        return vt.runUntil([&] { return !f->btnReadRemote->isHidden(); }, ms);
    }
};

TEST_F(TestReadoutTest, ReadsTheMeterIntoMemoStat)
{
    meterSim->setReadout("0.0.0(123 4567890)\r\n1.8.0(000123.456*kWh)\r\n1.8.1(000100.000*kWh)\r\n");
    click(f->btnReadRemote);
    EXPECT_TRUE(f->btnReadRemote->isHidden());
    EXPECT_FALSE(f->btnBreak->isHidden());
    ASSERT_TRUE(over(120000)) << f->MemoStat->toPlainText().toStdString();

    const QStringList lines = memoStat();
    const QString stars(38, QLatin1Char('*'));
    EXPECT_EQ(lines.value(0), GetText(242));
    EXPECT_TRUE(lines.contains(GetText(259)));
    EXPECT_TRUE(lines.contains(GetText(260)));
    EXPECT_TRUE(lines.contains(GetText(256)));
    EXPECT_TRUE(lines.contains(QStringLiteral("1.8.0(000123.456*kWh)")))
        << f->MemoStat->toPlainText().toStdString();
    EXPECT_EQ(lines.count(stars), 2);
    EXPECT_TRUE(lines.contains(GetText(257))) << f->MemoStat->toPlainText().toStdString();
    EXPECT_FALSE(lines.contains(GetText(258)));
    EXPECT_EQ(lines.last(), QStringLiteral("Status: Rozłączono z modułem"));
    EXPECT_TRUE(f->btnReadRemote->isEnabled());
    EXPECT_TRUE(f->btnBreak->isHidden());
    EXPECT_EQ(f->meters().GPRSRead->MeterType(), meter::mtMRVOBIS);
}

TEST_F(TestReadoutTest, ADamagedReadoutIsNotShownAsGood)
{
    meterSim->setReadout("1.8.0(000123.456*kWh)\r\n");
    // Every readout block leaves with a wrong block check.
    meterSim->faults.badBccReply = 2;
    click(f->btnReadRemote);
    ASSERT_TRUE(over(120000)) << f->MemoStat->toPlainText().toStdString();
    EXPECT_FALSE(memoStat().contains(GetText(257))) << f->MemoStat->toPlainText().toStdString();
}

// A module that never takes the connection: its wait runs out, and the memo and a message say
// where the connection went, how long it was awaited and what to check.
TEST_F(TestReadoutTest, AConnectionNeverMadeSaysTheModuleIsNotReached)
{
    tcp->neverConnect = true;
    const qint64 start = vt.tickCount();
    click(f->btnReadRemote);
    ASSERT_TRUE(over(60000)) << f->MemoStat->toPlainText().toStdString();
    EXPECT_GE(vt.tickCount() - start, 7000);
    const QString where = QStringLiteral("127.0.0.1:2223: moduł nie przyjął połączenia w ciągu 7 s.");
    const QString check = QStringLiteral(
        "Sprawdź adres IP i port TCP modułu oraz to, czy moduł jest zalogowany do sieci GPRS.");
    // What was awaited, then the error and its reason, then the end.
    EXPECT_EQ(memoStat(), (QStringList{GetText(242), QStringLiteral("Status: Nawiązywanie połączenia TCP/IP"),
                                       GetText(247), where, check, QStringLiteral("Status: Rozłączanie..."),
                                       QStringLiteral("Status: Połączenie zakończone"),
                                       QStringLiteral("Status: Rozłączono z modułem")}))
        << f->MemoStat->toPlainText().toStdString();
    EXPECT_EQ(dialogs.texts(),
              QStringList{GetText(131) + QStringLiteral(".\n") + where + QLatin1Char('\n') + check});
    EXPECT_EQ(dialogs.entries().value(0).kind, platform::MsgKind::Error);
}

// A connection that fails at once (the network says so) is not waited for: it ends the readout
// with where it went and why, once.
TEST_F(TestReadoutTest, AConnectionThatFailsAtOnceSaysWhereAndWhy)
{
    f->edReadTimeout->setText(QStringLiteral("20000"));
    f->edPortRemote->setText(QStringLiteral("2299"));
    tcp->refuseOpen = true;
    const QString why = QStringLiteral("127.0.0.1:2299: Connection refused.");
    // The box's words are one line of the daily log.
    const QString line = QStringLiteral("TestReadout - ") + GetText(131) + QStringLiteral(". ") + why;
    const int logged = kxLogLines(line);
    const qint64 start = vt.tickCount();
    click(f->btnReadRemote);
    ASSERT_TRUE(over(60000)) << f->MemoStat->toPlainText().toStdString();
    EXPECT_LT(vt.tickCount() - start, 5000);
    EXPECT_EQ(memoStat().count(why), 1) << f->MemoStat->toPlainText().toStdString();
    EXPECT_EQ(memoStat().last(), QStringLiteral("Status: Rozłączono z modułem"));
    EXPECT_EQ(dialogs.texts(), QStringList{GetText(131) + QStringLiteral(".\n") + why});
    EXPECT_EQ(kxLogLines(line), logged + 1);
    EXPECT_TRUE(f->btnBreak->isHidden());
    // The next readout, to a module that answers, says nothing of it.
    tcp->refuseOpen = false;
    dialogs.clear();
    meterSim->setReadout("1.8.0(000123.456*kWh)\r\n");
    click(f->btnReadRemote);
    ASSERT_TRUE(over(120000)) << f->MemoStat->toPlainText().toStdString();
    EXPECT_TRUE(memoStat().contains(GetText(257))) << f->MemoStat->toPlainText().toStdString();
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

// A meter that does not answer: each call of the sign-on sent again is a new line, so the memo
// never stands still for the minute the tries take; the end is an error that says where the
// meter was called, how long it was awaited and what to check, and the daily log keeps it.
TEST_F(TestReadoutTest, ASilentMeterShowsEachCallAgainAndItsEndSaysWhere)
{
    const QString logLine =
        QStringLiteral("TestReadout - Nie udało się zestawić połączenia z licznikiem. "
                       "127.0.0.1:2223: moduł przyjął połączenie, ale licznik nr 123 4567890");
    const int logged = kxLogLines(logLine);
    meterSim->faults.silent = true;
    click(f->btnReadRemote);
    ASSERT_TRUE(vt.runUntil(
        [&] { return memoStat().contains(QStringLiteral("Status: Wywołanie adresowe (po raz 2)")); }, 30000))
        << f->MemoStat->toPlainText().toStdString();
    const QStringList lines = memoStat();
    EXPECT_EQ(lines.indexOf(QStringLiteral("Status: Oczekiwanie na adres/nagłówek")),
              lines.indexOf(QStringLiteral("Status: Wywołanie adresowe")) + 1);
    ASSERT_TRUE(over(300000));
    EXPECT_TRUE(memoStat().contains(GetText(246))) << f->MemoStat->toPlainText().toStdString();
    EXPECT_EQ(memoStat().last(), QStringLiteral("Status: Rozłączono z modułem"));

    ASSERT_EQ(dialogs.texts().size(), 1);
    const QRegularExpression said(QStringLiteral(
        "^Nie udało się zestawić połączenia z licznikiem\\.\n127\\.0\\.0\\.1:2223: moduł przyjął "
        "połączenie, ale licznik nr 123 4567890 \\(MERVANE\\) nie odpowiedział na wywołanie w "
        "ciągu (\\d+) s \\(czekano na komunikat identyfikacyjny licznika\\)\\.\nSprawdź numer "
        "licznika i producenta, to, czy port TCP 2223 to port licznika w module \\(a nie port "
        "konfiguracyjny\\), oraz podłączenie licznika do modułu\\.$"));
    const QRegularExpressionMatch m = said.match(dialogs.texts()[0]);
    ASSERT_TRUE(m.hasMatch()) << dialogs.texts()[0].toStdString();
    EXPECT_GE(m.captured(1).toInt(), 30);
    EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(kxLogLines(logLine), logged + 1);
}

// A meter of another maker than the producer chosen answers each call with its identification,
// which the call does not take. The readout ends after as many calls as to a meter that does not
// answer; the status list says what the meter answered as soon as it has (no error code), and the
// box says it too, and that the producer chosen may be wrong.
struct AnotherMakerCase
{
    const char *identification;
    int producer;
    const char *answer; // how the status list and the box name what the meter answered
    const char *end;    // the status list's last line of the sign-on
    const char *chosen;
    const char *advice;
};

TEST_F(TestReadoutTest, AMeterOfAnotherMakerIsNamedWithWhatItAnsweredAfterTheSameTries)
{
    const AnotherMakerCase cases[] = {
        {"MRV5KMO-12345678-VP01.62", 2,
         "komunikatem identyfikacyjnym „/MRV5KMO-12345678-VP01.62” (licznik producenta MERVANE)",
         "Nie zalogowano się do licznika: to licznik producenta MERVANE, a wybrano producenta ELSTER.",
         "ELSTER", "wybierz producenta MERVANE i rozpocznij odczyt ponownie."},
        {"LGZ5ZMD4104100.B23", 0,
         "komunikatem identyfikacyjnym „/LGZ5ZMD4104100.B23” (licznik producenta LANDIS+GYR)",
         "Nie zalogowano się do licznika: to licznik producenta LANDIS+GYR, a wybrano producenta MERVANE.",
         "MERVANE", "wybierz producenta LANDIS+GYR i rozpocznij odczyt ponownie."},
        {"EMH5LZQJ-12345678-V3.10", 0,
         "komunikatem identyfikacyjnym „/EMH5LZQJ-12345678-V3.10” (licznik producenta EMH)",
         "Nie zalogowano się do licznika: to licznik producenta EMH, a wybrano producenta MERVANE.",
         "MERVANE", "sprawdź producenta i numer licznika."},
    };
    const QByteArray call = "/?123 4567890!\r\n";
    const auto calls = [&] { return int(tcp->written().count(call)); };
    for (const AnotherMakerCase &c : cases) {
        SCOPED_TRACE(c.identification);
        // The same producer and a meter that does not answer: how many calls it gets, how long.
        f->cbRemoteProducer->setCurrentIndex(c.producer);
        meterSim->faults.silent = true;
        tcp->clearWrites();
        click(f->btnReadRemote);
        ASSERT_TRUE(over(300000));
        const int silentCalls = calls();
        ASSERT_GT(silentCalls, 1);

        dialogs.clear();
        tcp->clearWrites();
        meterSim->faults.silent = false;
        meterSim->setIdentification(c.identification);
        const QString answered = QStringLiteral("Licznik odpowiedział %1, który nie pasuje do wybranego "
                                                "producenta (%2).")
                                     .arg(QString::fromUtf8(c.answer), QLatin1String(c.chosen));
        click(f->btnReadRemote);
        // Said while the calls go on.
        ASSERT_TRUE(vt.runUntil([&] { return memoStat().contains(answered); }, 60000))
            << f->MemoStat->toPlainText().toStdString();
        EXPECT_FALSE(f->btnBreak->isHidden());
        ASSERT_TRUE(over(300000));
        EXPECT_EQ(calls(), silentCalls);
        const QStringList lines = memoStat();
        EXPECT_EQ(lines.count(answered), 1) << f->MemoStat->toPlainText().toStdString();
        EXPECT_TRUE(lines.contains(QString::fromUtf8(c.end))) << f->MemoStat->toPlainText().toStdString();
        EXPECT_FALSE(lines.contains(GetText(246)));
        EXPECT_TRUE(lines.filter(QRegularExpression(QStringLiteral("^-\\d"))).isEmpty())
            << f->MemoStat->toPlainText().toStdString();
        EXPECT_EQ(lines.last(), QStringLiteral("Status: Rozłączono z modułem"));

        ASSERT_EQ(dialogs.texts().size(), 1);
        const QRegularExpression said(
            QStringLiteral("^%1\n127\\.0\\.0\\.1:2223: moduł przyjął połączenie, a licznik nr 123 4567890 "
                           "odpowiedział na wywołanie %2, który nie pasuje do wybranego producenta "
                           "\\(%3\\); próby trwały (\\d+) s\\.\nWybrany producent może być błędny: %4$")
                .arg(QRegularExpression::escape(GetText(126)),
                     QRegularExpression::escape(QString::fromUtf8(c.answer)), QLatin1String(c.chosen),
                     QRegularExpression::escape(QString::fromUtf8(c.advice))));
        const QRegularExpressionMatch m = said.match(dialogs.texts()[0]);
        ASSERT_TRUE(m.hasMatch()) << dialogs.texts()[0].toStdString();
        EXPECT_GE(m.captured(1).toInt(), 30);
        EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Error);
        EXPECT_GE(kxLogLines(QStringLiteral("TestReadout - ") + GetText(126) + QLatin1Char(' ') +
                             QString(dialogs.texts()[0]).section(QLatin1Char('\n'), 1, 1)),
                  1);
    }
}

// "Przerwij" while the meter is called: nothing to say but the memo's lines.
TEST_F(TestReadoutTest, BreakingOffASilentMeterSaysNothingMore)
{
    meterSim->faults.silent = true;
    click(f->btnReadRemote);
    ASSERT_TRUE(vt.runUntil(
        [&] { return memoStat().contains(QStringLiteral("Status: Wywołanie adresowe (po raz 2)")); }, 30000));
    click(f->btnBreak);
    ASSERT_TRUE(over(30000));
    vt.advance(300000);
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

// The window closed while the meter is called: the readout ends with it, and its line in the daily log
// says so.
TEST_F(TestReadoutTest, AReadoutTheCloseEndsHasItsLine)
{
    meterSim->faults.silent = true;
    const int logged = kxLogLines(QStringLiteral("TestReadout - "));
    click(f->btnReadRemote);
    ASSERT_TRUE(vt.runUntil(
        [&] { return memoStat().contains(QStringLiteral("Status: Wywołanie adresowe (po raz 2)")); }, 30000));
    f->close();
    EXPECT_TRUE(f->isHidden());
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('\n').toStdString();
    EXPECT_EQ(kxLogLines(QStringLiteral("TestReadout - ")), logged + 1);
    EXPECT_EQ(kxLogLines(QStringLiteral(" : TestReadout - odczyt testowy licznika nr 123 4567890 przez moduł "
                                        "127.0.0.1:2223 zakończono zamknięciem okna, zanim licznik przesłał "
                                        "cały odczyt.\r\n")),
              1);
}

TEST_F(TestReadoutTest, AConnectionClosedAtOnceAddsAnEmptyLine)
{
    meterSim->faults.silent = true;
    click(f->btnReadRemote);
    ASSERT_TRUE(vt.runUntil([&] { return tcp->isOpen(); }, 10000));
    vt.advance(1000);
    link->drop(); // the module closes the connection within 5 s of opening
    ASSERT_TRUE(over(60000)) << f->MemoStat->toPlainText().toStdString();
    const QStringList lines = memoStat();
    EXPECT_TRUE(lines.contains(QString())) << f->MemoStat->toPlainText().toStdString();
    for (int n = 244; n <= 255; ++n)
        EXPECT_FALSE(lines.contains(GetText(n))) << n;
}

TEST_F(TestReadoutTest, BreakEndsTheReadout)
{
    meterSim->faults.silent = true;
    click(f->btnReadRemote);
    vt.advance(3000);
    ASSERT_FALSE(f->btnBreak->isHidden());
    click(f->btnBreak);
    ASSERT_TRUE(over(30000)) << f->MemoStat->toPlainText().toStdString();
    EXPECT_EQ(memoStat().last(), QStringLiteral("Status: Rozłączono z modułem"));
    EXPECT_TRUE(f->btnBreak->isHidden());
}

TEST_F(TestReadoutTest, PortAndTimeoutThatAreNoNumbersTakeTheirDefaults)
{
    f->edPortRemote->setText(QStringLiteral("x"));
    f->edReadTimeout->setText(QString());
    meterSim->faults.silent = true;
    click(f->btnReadRemote);
    EXPECT_EQ(f->meters().GPRSRead->EthPort(), 2223);
    EXPECT_EQ(f->meters().GPRSRead->EthTimeout(), 5000);
    click(f->btnBreak);
    over(30000);
}

TEST_F(TestReadoutTest, ElsterShowsThePasswordAndItIsStillPassedAfterwards)
{
    f->cbRemoteProducer->setCurrentIndex(2);
    EXPECT_FALSE(f->edPassRemote->isHidden());
    f->edPassRemote->setText(QStringLiteral("ABCDEFGH"));
    f->cbRemoteProducer->setCurrentIndex(1);
    EXPECT_TRUE(f->edPassRemote->isHidden());
    meterSim->faults.silent = true;
    click(f->btnReadRemote);
    EXPECT_EQ(f->meters().GPRSRead->Password().trimmed(), QByteArray("ABCDEFGH"));
    EXPECT_EQ(f->meters().GPRSRead->MeterType(), meter::mtLGZ);
    click(f->btnBreak);
    over(30000);
}

} // namespace

namespace {

// The test readout to a module that takes the connection and passes nothing on: a loopback
// listener that accepts and stays silent. The window's own TCP client, in virtual time: the
// real connection is let come first, then the time runs.
class SilentListenerTest : public WindowTest
{
protected:
    platform::VirtualTime vt{QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5))};
    QTcpServer listener;
    QList<QTcpSocket *> taken; // accepted and never answered

    // Lets real events come while the virtual clock moves in small steps.
    bool run(const std::function<bool()> &done, qint64 virtualMs, int realWaitMs)
    {
        for (qint64 t = 0; t < virtualMs; t += 10) {
            if (realWaitMs > 0)
                QTest::qWait(realWaitMs);
            else
                QCoreApplication::processEvents();
            if (done())
                return true;
            vt.advance(10);
        }
        return done();
    }
};

} // namespace

TEST_F(SilentListenerTest, TheTestReadoutToASilentModuleEndsSayingWhereAndWhatToCheck)
{
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    QObject::connect(&listener, &QTcpServer::newConnection, [&] {
        while (QTcpSocket *s = listener.nextPendingConnection())
            taken << s;
    });
    const QString port = QString::number(listener.serverPort());
    const int logged = kxLogLines(QStringLiteral("TestReadout - Nie udało się zestawić"));
    TfrmGPRS1 f;
    f.show();
    f.rgInterface->setItemIndex(2);
    f.rgMode->setItemIndex(4);
    f.edIPRemote->setText(QStringLiteral("127.0.0.1"));
    f.edPortRemote->setText(port);
    f.edReadTimeout->setText(QStringLiteral("60000"));
    f.cbRemoteProducer->setCurrentIndex(1);
    f.edRemoteMeterNumber->setText(QStringLiteral("12345678"));
    QTest::mouseClick(f.btnReadRemote, Qt::LeftButton);

    const auto memo = [&] { return f.MemoStat->toPlainText().split(QLatin1Char('\n')); };
    ASSERT_TRUE(run([&] { return taken.size() == 1 && memo().contains(GetText(259)); }, 50000, 2))
        << f.MemoStat->toPlainText().toStdString();
    const qint64 linked = vt.tickCount();
    ASSERT_TRUE(run([&] { return !f.btnReadRemote->isHidden() && !dialogs.texts().isEmpty(); }, 300000, 0))
        << f.MemoStat->toPlainText().toStdString();
    vt.advance(10);
    // The meter was called over the link: bytes went out and none came back.
    EXPECT_GT(taken[0]->bytesAvailable(), 0);
    EXPECT_TRUE(memo().contains(GetText(246))) << f.MemoStat->toPlainText().toStdString();
    ASSERT_EQ(dialogs.texts().size(), 1) << dialogs.texts().join('\n').toStdString();
    const QString said = dialogs.texts()[0];
    EXPECT_TRUE(
        said.startsWith(QStringLiteral("Nie udało się zestawić połączenia z licznikiem.\n127.0.0.1:%1: "
                                       "moduł przyjął połączenie, ale licznik nr 12345678 (LANDIS+GYR) "
                                       "nie odpowiedział na wywołanie w ciągu ")
                            .arg(port)))
        << said.toStdString();
    EXPECT_TRUE(said.endsWith(
        QStringLiteral("Sprawdź numer licznika i producenta, to, czy port TCP %1 to port licznika w "
                       "module (a nie port konfiguracyjny), oraz podłączenie licznika do "
                       "modułu.")
            .arg(port)))
        << said.toStdString();
    EXPECT_EQ(dialogs.entries()[0].kind, platform::MsgKind::Error);
    EXPECT_EQ(kxLogLines(QStringLiteral("TestReadout - Nie udało się zestawić")), logged + 1);
    EXPECT_GE(vt.tickCount() - linked, 30000);
}
