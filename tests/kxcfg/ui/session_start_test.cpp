// "Rozpocznij" from the main window against the simulated module, in virtual time: a double
// click starts one session, and the address fields take only addresses.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/link/config_session.h"
#include "platform/widgets/radio_group.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/port.h"
#include "sim/kx/kx_module_sim.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace kxcfg;
using namespace kxtest;

namespace {

class SessionStart : public ModuleWindowTest
{
protected:
    void retype(QLineEdit *e, const QString &text)
    {
        e->setFocus();
        e->clear();
        typeText(e, text);
    }
    QString refusal(const QString &text) const
    {
        return QStringLiteral("W polu „Adres IP” nie ma adresu IP, z którym można się połączyć: „%1”.\n"
                              "Wpisz cztery liczby od 0 do 255 oddzielone kropkami (np. 10.0.0.1), inne niż "
                              "0.0.0.0 i 255.255.255.255.")
            .arg(text);
    }
};

} // namespace

// The second click of a double click comes while the first still opens the connection.
TEST_F(SessionStart, ADoubleClickOnRozpocznijStartsOneSession)
{
    f->rgInterface->setItemIndex(2);
    const int connected = kxLogLines(QStringLiteral("Connected - TCP"));
    vt.schedule(60, [this] { click(f->btnStart); });
    click(f->btnStart);
    ASSERT_TRUE(vt.runUntil([&] { return f->session().isIdle() && !f->gbCfg->isHidden(); }, 120000));
    EXPECT_EQ(port->openCount(), 1);
    EXPECT_EQ(kxLogLines(QStringLiteral("Connected - TCP")), connected + 1);
    EXPECT_EQ(module->wakeUpWords(), 1);
    EXPECT_TRUE(dialogs.entries().isEmpty());
}

TEST_F(SessionStart, AnAddressThatIsNoneIsRefusedNamingTheField)
{
    f->rgInterface->setItemIndex(2);
    for (const char *typed : {"abc", "000.000.000.000", "1.2.3", "1.2.3.300", "255.255.255.255", ""}) {
        SCOPED_TRACE(typed);
        dialogs.clear();
        retype(f->edIP, QString::fromLatin1(typed));
        click(f->btnStart);
        vt.advance(10000);
        EXPECT_EQ(dialogs.texts(), QStringList{refusal(QString::fromLatin1(typed))});
        EXPECT_EQ(dialogs.entries().first().kind, platform::MsgKind::Error);
        // Left as typed, to be corrected; nothing connected.
        EXPECT_EQ(f->edIP->text(), QString::fromLatin1(typed));
        EXPECT_EQ(f->focusWidget(), f->edIP);
        EXPECT_EQ(port->openCount(), 0);
        EXPECT_FALSE(f->btnStart->isHidden());
    }
    // An address with leading zeros is one.
    dialogs.clear();
    retype(f->edIP, QStringLiteral("010.000.000.001"));
    click(f->btnStart);
    ASSERT_TRUE(vt.runUntil([&] { return f->session().isIdle() && !f->gbCfg->isHidden(); }, 120000));
    EXPECT_TRUE(dialogs.entries().isEmpty());

    // An address the module is to use that is none is refused by "Programuj", naming the field,
    // not written as 0.0.0.0.
    const int from = int(module->requests().size());
    f->PCTRL->setCurrentWidget(f->pgPPP);
    retype(f->edPINGIP, QStringLiteral("1.2.3"));
    click(f->btnProg);
    vt.advance(30000);
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Niepoprawna wartość w polu „")));
    EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("(„1.2.3”)"))) << dialogs.texts()[0].toStdString();
    EXPECT_TRUE(requests(from).filter(QStringLiteral("02 ")).isEmpty());
    EXPECT_EQ(f->edPINGIP->text(), QStringLiteral("1.2.3"));
}

// The test readout connects to its own address field's address, and to none that is not one.
TEST_F(SessionStart, TheTestReadoutRefusesAnAddressThatIsNone)
{
    f->rgMode->setItemIndex(4);
    retype(f->edIPRemote, QStringLiteral("abc"));
    click(f->btnReadRemote);
    vt.advance(10000);
    EXPECT_EQ(dialogs.texts(), QStringList{refusal(QStringLiteral("abc"))});
    EXPECT_FALSE(f->btnReadRemote->isHidden());
    EXPECT_TRUE(f->btnBreak->isHidden());
    EXPECT_EQ(f->focusWidget(), f->edIPRemote);
}

// Over GPRS the wake-up word goes every 8 s: meanwhile the status line counts the seconds the
// wait still has, one by one, down to the word that ends it, and the message then says where the
// module was awaited and what to check.
TEST_F(SessionStart, TheWaitForTheModuleCountsDownAndItsEndSaysWhere)
{
    module->faults.silent = true;
    const QRegularExpression left(QStringLiteral("^Budzenie modułu: ENTERCONFIG \\(próba (\\d)\\), czekam na "
                                                 "odpowiedź jeszcze najwyżej (\\d+) s$"));
    startSession(2, 0);
    ASSERT_TRUE(vt.runUntil([&] { return left.match(f->lblStatus->text()).hasMatch(); }, 10000))
        << f->lblStatus->text().toStdString();
    QStringList shown;
    for (int second = 0; second < 34 && f->session().isRunning(); ++second) {
        const QRegularExpressionMatch m = left.match(f->lblStatus->text());
        if (m.hasMatch())
            shown << m.captured(1) + QLatin1Char('/') + m.captured(2);
        vt.advance(1000);
    }
    // Four words, 8 s apart, and the wait ends at its limit, 30 s after the wake-up began: the
    // countdown says the same seconds as the message at its end.
    QStringList expected;
    for (int s = 30; s > 0; --s)
        expected << QStringLiteral("%1/%2").arg(1 + (30 - s) / 8).arg(s);
    EXPECT_EQ(shown, expected);
    ASSERT_TRUE(ended(10000));
    EXPECT_EQ(
        dialogs.texts(),
        QStringList{"Brak odpowiedzi z modułu.\n10.0.0.1:80: moduł nie odpowiedział na ENTERCONFIG w ciągu "
                    "30 s.\nSprawdź, czy to port konfiguracyjny modułu (a nie port licznika)."});
    EXPECT_TRUE(f->lblStatus->isHidden());
}

// A module that stops answering in the middle of a read: after five sends of the request it left
// unanswered the session ends with an error that names the request, where the module was
// awaited, what has been read (the configuration is not shown) and what to check; the daily log
// says the same.
TEST_F(SessionStart, AModuleSilentInTheMiddleOfAReadSaysWhatWasLeftUnanswered)
{
    const QString tooMany = QStringLiteral("Zbyt wiele prób wysłania polecenia.\n");
    const QString notShown =
        QStringLiteral(" Konfiguracja nie została odczytana do końca, więc nie jest "
                       "pokazana i nie można jej zapisać; w module nic się nie zmieniło.");
    const struct Row
    {
        int interface;
        int silentAfter; // the replies that leave; the first is the answer to ENTERCONFIG
        const char *request;
        qint64 waitMs;
        QString where, read, check;
    } rows[] = {
        {0, 3, "Odczyt bloku 02", 10000, QStringLiteral("/dev/ttyUSB0"),
         QStringLiteral("Odczytano bloki 00 (informacje o urządzeniu), 01.") + notShown,
         QStringLiteral("Sprawdź podłączenie głowicy optycznej lub kabla USB i zasilanie modułu.")},
        {2, 3, "Odczyt bloku 02", 15000, QStringLiteral("10.0.0.1:80"),
         QStringLiteral("Odczytano bloki 00 (informacje o urządzeniu), 01.") + notShown,
         QStringLiteral(
             "Sprawdź zasilanie modułu i poziom sygnału GPRS w miejscu, gdzie jest zainstalowany.")},
        {2, 2, "Odczyt bloku 01", 15000, QStringLiteral("10.0.0.1:80"),
         QStringLiteral("Odczytano blok 00 (informacje o urządzeniu).") + notShown,
         QStringLiteral(
             "Sprawdź zasilanie modułu i poziom sygnału GPRS w miejscu, gdzie jest zainstalowany.")},
        {0, 1, "Odczyt bloku 00", 10000, QStringLiteral("/dev/ttyUSB0"),
         QStringLiteral("Z modułu nic nie odczytano; w module nic się nie zmieniło."),
         QStringLiteral("Sprawdź podłączenie głowicy optycznej lub kabla USB i zasilanie modułu.")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << row.interface << " silent after " << row.silentAfter);
        TearDown();
        SetUp();
        dialogs.clear();
        module->setFirmware(105, 100001);
        module->faults.silentAfter = row.silentAfter;
        const QString request = QString::fromUtf8(row.request);
        const int logged = kxLogLines(QStringLiteral("NoReply - "));
        startSession(row.interface, 0);
        ASSERT_TRUE(ended()) << f->Memo1->toPlainText().toStdString();
        vt.advance(10);

        const QString detail =
            QStringLiteral("%1: moduł nie odpowiedział na polecenie „%2” (wysłane 5 razy, na "
                           "każdą odpowiedź czekano %3 s).\n%4\n%5")
                .arg(row.where, request)
                .arg(row.waitMs / 1000)
                .arg(row.read, row.check);
        EXPECT_EQ(dialogs.texts(), QStringList{tooMany + detail});
        EXPECT_EQ(dialogs.entries().value(0).kind, platform::MsgKind::Error);
        // Five sends of the request, a reply wait after each.
        const QList<qint64> sent = ticksOf(QStringLiteral("01 0%1").arg(request.right(1)));
        ASSERT_EQ(sent.size(), 5);
        EXPECT_GE(vt.tickCount() - sent.first(), 5 * row.waitMs);
        EXPECT_TRUE(f->gbCfg->isHidden());
        EXPECT_FALSE(f->btnStart->isHidden());
        // One line, the box's words, its first line too.
        EXPECT_EQ(kxLogLines(QStringLiteral("NoReply - ")), logged + 1);
        EXPECT_GE(kxLogLines(QStringLiteral("NoReply - ") + QString(tooMany + detail).replace('\n', ' ')), 1);
    }
}
