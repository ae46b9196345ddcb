// The diagnostics view against the simulated module, in virtual time: the signal-quality loop
// (with the ping check on GPRS), the base-station loop onto the gauges, the meter channel, and
// the module's faults in the middle of a loop.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/session_requests.h"
#include "kxcfg/ui/diagnostics.h"
#include "kxcfg/ui/meter_readouts.h"
#include "kxcfg/widgets/gradient_bar.h"
#include "kxcfg/widgets/tech_horiz_meter.h"

#include "sim/kx/kx_module_sim.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include <algorithm>
#include <atomic>

using namespace kxcfg;
using namespace kxtest;

namespace {

// Answers every echo at once from the module's address in 40 ms.
class InstantProbe : public EchoProbe
{
public:
    // Atomic because echo() is called from the ping threads while the test reads the count in its
    // own.
    std::atomic_int calls{0};
    EchoReply echo(const QString &, int, int, const std::atomic_bool &) override
    {
        ++calls;
        EchoReply r;
        r.status = EchoReply::Status::Received;
        r.rttMs = 40;
        r.bytesReceived = 64;
        r.fromAddress = QStringLiteral("10.0.0.1");
        return r;
    }
};

class Diagnostic : public ModuleWindowTest
{
protected:
    // k must be 0 to 6, since the array is read without a check.
    TTechHorizMeter *gauge(int k) const
    {
        TTechHorizMeter *const all[] = {f->BTS00, f->BTS01, f->BTS02, f->BTS03, f->BTS04, f->BTS05, f->BTS06};
        return all[k];
    }
    // "Rozpocznij" in the mode "Diagnostyka", to the diagnostics view.
    bool openDiagnostics(int firmware, int interface = 0)
    {
        // The simulated module gets its firmware before the session starts, so the session meets
        // the chosen kind from its first request on.
        module->setFirmware(firmware, 100001);
        startSession(interface, 1);
        // Waits for both the visible view and the FF request. The result is false if they do not
        // come within 30 s, so callers wrap the call in ASSERT_TRUE.
        return vt.runUntil([&] { return !f->gbDiagnostic->isHidden() && requests().contains("FF --"); },
                           30000);
    }
    // n ticks give n - 1 gaps. None or one gives an empty list, over which a checking loop passes
    // without testing anything, so the tests assert the number of ticks first.
    QList<int> gaps(const QList<qint64> &ticks) const
    {
        QList<int> out;
        for (qsizetype i = 1; i < ticks.size(); ++i)
            out << int(ticks[i] - ticks[i - 1]);
        return out;
    }
    // Runs the clock in small steps, letting the ping threads finish on the way.
    void runWithThreads(qint64 ms)
    {
        // The clock is virtual but the ping threads run in real time. Each 50 ms step therefore
        // waits until no thread is in flight and then delivers their queued results. Advancing in
        // one go could let the virtual clock overtake answers that are still on their way. 5000 ms
        // makes 100 such steps.
        for (qint64 done = 0; done < ms; done += 50) {
            // A failed ASSERT leaves only this helper; the calling test goes on with its next
            // line.
            ASSERT_TRUE(
                waitUntil([&] { return f->diagnostics().ping().threadsInFlight() == 0; }, kEventLimitMs));
            QCoreApplication::processEvents();
            vt.advance(50);
        }
    }
};

} // namespace

TEST_F(Diagnostic, TheBaseStationButtonIsOfferedToTheNewerRorUOnly)
{
    struct Row
    {
        int firmware;
        bool offered;
    };
    // 103 is of the same family as 105 but too old for the button; 1101 and 2100 belong to the
    // other kinds.
    for (const Row &r :
         {Row{105, true}, Row{305, true}, Row{103, false}, Row{1101, false}, Row{2100, false}}) {
        SCOPED_TRACE(r.firmware);
        ASSERT_TRUE(openDiagnostics(r.firmware));
        EXPECT_EQ(!f->btnCells->isHidden(), r.offered);
        EXPECT_TRUE(f->pnlDiag->isHidden());
        // Each row ends its session completely, so the next one can start with another firmware
        // from the start view.
        click(f->btnEnd);
        ASSERT_TRUE(ended());
    }
}

TEST_F(Diagnostic, SignalQualityAboutOnceASecond)
{
    module->signalQuality = 20;
    ASSERT_TRUE(openDiagnostics(105));
    // Marks the end of the requests made while opening, so that ticksOf() counts only those sent
    // after the click.
    const int from = int(module->requests().size());
    click(f->btnGetSignal);
    EXPECT_FALSE(f->btnGetSignal->isEnabled());
    EXPECT_FALSE(f->btnCells->isEnabled());
    EXPECT_FALSE(f->btnCheckMeter->isEnabled());
    EXPECT_TRUE(f->PB1->isHidden());
    vt.advance(10000);
    const QList<qint64> ticks = ticksOf("03 0A", from);
    // Ten seconds at gaps of no more than 1200 ms leave room for at least 8 requests.
    ASSERT_GE(ticks.size(), 8);
    // A gap is the one second pause plus the time the answer and the next tick take, hence the
    // margin above 1000 ms.
    for (int gap : gaps(ticks))
        EXPECT_TRUE(gap >= 1000 && gap <= 1200) << gap;
    EXPECT_EQ(f->PB->maximum(), 31);
    EXPECT_EQ(f->PB->value(), 20);
    EXPECT_EQ(f->lblCSQ->text(), QStringLiteral("20"));
    EXPECT_EQ(f->PB->barColorFrom(), QColor(0, 255, 0));
    EXPECT_EQ(f->PB->barColorTo(), QColor(128, 255, 128));
    EXPECT_EQ(f->PB->backgroundColor(), QColor(240, 240, 240));
    // The log shows the raw answer in hex: 0A is the request's code and 14 is the quality, 20.
    EXPECT_TRUE(f->Memo1->toPlainText().contains(QStringLiteral("CSQ Data: 0A14")));

    // Not known: the bar at 0 on red, the number as received.
    module->signalQuality = 99;
    // Two gaps of at most 1200 ms fit into 2500 ms, so the new quality has been fetched and shown
    // by then.
    vt.advance(2500);
    EXPECT_EQ(f->PB->value(), 0);
    EXPECT_EQ(f->PB->backgroundColor(), QColor(255, 0, 0));
    EXPECT_EQ(f->lblCSQ->text(), QStringLiteral("99"));
    module->signalQuality = 7;
    vt.advance(2500);
    EXPECT_EQ(f->PB->value(), 7);
    EXPECT_EQ(f->PB->barColorFrom(), QColor(255, 128, 128));
    EXPECT_EQ(f->PB->backgroundColor(), QColor(240, 240, 240));
    // The label has two digits, so 7 is shown with a leading zero.
    EXPECT_EQ(f->lblCSQ->text(), QStringLiteral("07"));

    // "Zakończ": after the next answer the end request, and the session is over.
    click(f->btnEnd);
    // The end is not immediate: the running request is answered first, so the test gives the
    // session time to finish.
    ASSERT_TRUE(ended(20000));
    EXPECT_EQ(requests().last(), QStringLiteral("03 0E"));
    EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join('\n').toStdString();
}

// Follows one running loop through four kinds of answer: the simulator's GSM cells, an unknown
// quality, a UMTS cell list and a list of unusable length. The module's data is swapped between
// the steps without restarting the loop, so each check also shows that nothing of the answer
// before stays where it should change.
TEST_F(Diagnostic, BaseStationsOntoTheGauges)
{
    ASSERT_TRUE(openDiagnostics(105));
    const int from = int(module->requests().size());
    click(f->btnCells);
    EXPECT_FALSE(f->pnlDiag->isHidden());
    EXPECT_TRUE(f->PB1->isHidden());
    for (QPushButton *b : {f->btnCells, f->btnGetSignal, f->btnCheckMeter})
        EXPECT_FALSE(b->isEnabled());
    // This loop has no one second pause: it asks again after each answer, so 3 s bring at least
    // ten requests.
    vt.advance(3000);
    // Asked again at the next tick after every answer.
    const QList<qint64> ticks = ticksOf("03 11", from);
    ASSERT_GE(ticks.size(), 10);
    for (int gap : gaps(ticks))
        EXPECT_LE(gap, 200);

    // The simulator's cells: -67, -75, -81, -90, -95, -101, -108 dBm, CID 10231.., LAC 5800..
    EXPECT_EQ(gauge(0)->Title(), QStringLiteral("RSSI"));
    EXPECT_EQ(gauge(0)->Desc(), QStringLiteral("CID: 10231  LAC: 5800"));
    EXPECT_EQ(gauge(0)->Units(), QStringLiteral("dBm"));
    EXPECT_EQ(gauge(6)->Desc(), QStringLiteral("CID: 10237  LAC: 5806"));
    const double values[] = {-67, -75, -81, -90, -95, -101, -108};
    // On the scale -110 to -48 the colours step down with the level: -67 is green, -75 and -81
    // yellow, -90 and -95 light red, -101 and -108 red.
    const QColor colours[] = {{0, 255, 0},     {255, 255, 0}, {255, 255, 0}, {255, 128, 128},
                              {255, 128, 128}, {255, 0, 0},   {255, 0, 0}};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(gauge(k)->Value(), values[k]);
        EXPECT_EQ(gauge(k)->Min(), -110);
        EXPECT_EQ(gauge(k)->Max(), -48);
        EXPECT_EQ(gauge(k)->BarValueColor(), colours[k]);
        // The kind of measurement is written on the first gauge only; the other six keep an empty
        // title.
        if (k > 0) {
            EXPECT_TRUE(gauge(k)->Title().isEmpty());
        }
    }
    EXPECT_EQ(f->PB->value(), 20);
    EXPECT_EQ(f->lblCSQ->text(), QStringLiteral("20"));

    // A quality not known: the bar at 0 and the label from the bar.
    module->signalQuality = 99;
    // With gaps of at most 200 ms, half a second is enough for a fresh answer here.
    vt.advance(500);
    EXPECT_EQ(f->PB->value(), 0);
    // Differs from the signal loop, which shows 99 as received for the same quality.
    EXPECT_EQ(f->lblCSQ->text(), QStringLiteral("00"));
    EXPECT_EQ(f->PB->backgroundColor(), QColor(255, 0, 0));

    // A UMTS modem: the wide scale, azure bars.
    module->baseStations = QByteArray::fromHex("0F"
                                               "281E"
                                               "0012D687"
                                               "1F40"
                                               "FFFF"
                                               "3C31"
                                               "0000"
                                               "1E14"
                                               "5028"
                                               "6432");
    // The first byte, 0F, is a known quality of 15, so the red background goes. In the first cell
    // 28 hex is 40 and reads as -81, 1E hex is 30 and reads as -9,5 dB, 0012D687 is the CID
    // 1234567 and 1F40 the LAC 8000. The six remaining pairs of bytes belong to gauges 1 to 6.
    vt.advance(500);
    EXPECT_EQ(f->PB->backgroundColor(), QColor(240, 240, 240));
    EXPECT_EQ(gauge(0)->Title(), QStringLiteral("RSCP"));
    EXPECT_EQ(gauge(0)->Value(), -81);
    EXPECT_EQ(gauge(0)->Desc(), QStringLiteral("CID: 1234567 LAC: 8000 EcIo: -9,5 [dB]"));
    // The pair FFFF gives 32767, far beyond the scale, yet this gauge gets the same range and bar
    // colour as the others.
    EXPECT_EQ(gauge(1)->Value(), 32767);
    for (int k = 0; k < 7; ++k) {
        EXPECT_EQ(gauge(k)->Min(), -120);
        EXPECT_EQ(gauge(k)->Max(), -25);
        EXPECT_EQ(gauge(k)->BarValueColor(), QColor(0, 128, 255));
    }

    // An answer of another length leaves the gauges as they are.
    module->baseStations = QByteArray::fromHex("0F0102030405");
    // Six bytes fit neither the 43 of the GSM list (1 + 7 cells of 6) nor the 21 of the UMTS list,
    // so the values of the last good answer stay.
    vt.advance(500);
    EXPECT_EQ(gauge(0)->Title(), QStringLiteral("RSCP"));
    EXPECT_EQ(gauge(0)->Value(), -81);

    click(f->btnEnd);
    ASSERT_TRUE(ended(20000));
    EXPECT_EQ(requests().last(), QStringLiteral("03 0E"));
}

TEST_F(Diagnostic, TheLaterRorUScaleAndAGsmCellThatIsNotReceived)
{
    // Builds a GSM answer by hand: one byte of quality, then for each of the seven cells a signed
    // 16-bit level and two fixed words.
    QByteArray cells(1, char(18));
    for (int level : {-85, 0, -51, -113, -114, -62, -100}) {
        // The level goes out as two's complement, high byte first: -85 becomes FFAB, and 0 is
        // padded to 0000.
        const quint16 l = quint16(qint16(level));
        cells += QByteArray::fromHex(QByteArray::number(l, 16).rightJustified(4, '0') + "00010002");
    }
    module->baseStations = cells;
    ASSERT_TRUE(openDiagnostics(305));
    // Colours that no scale uses, placed on the two gauges whose levels, 0 and -114, lie outside
    // -113 to -51. If they survive the answer, the bar colour was left alone.
    gauge(1)->setBarValueColor(QColor(1, 2, 3));
    gauge(4)->setBarValueColor(QColor(4, 5, 6));
    click(f->btnCells);
    vt.advance(1000);
    EXPECT_EQ(gauge(0)->Min(), -113);
    EXPECT_EQ(gauge(0)->Max(), -51);
    EXPECT_EQ(gauge(0)->BarValueColor(), QColor(255, 255, 0)); // -85 dBm on this scale
    // Only the colour is kept; the value itself is still written to the gauge.
    EXPECT_EQ(gauge(1)->Value(), 0);
    EXPECT_EQ(gauge(1)->BarValueColor(), QColor(1, 2, 3)); // beyond the scale: kept
    // Both ends belong to the scale: -51 still gets the strongest colour here and -113 the weakest
    // one below.
    EXPECT_EQ(gauge(2)->BarValueColor(), QColor(0, 128, 0));
    EXPECT_EQ(gauge(3)->BarValueColor(), QColor(255, 0, 0));
    EXPECT_EQ(gauge(4)->BarValueColor(), QColor(4, 5, 6));
    EXPECT_EQ(gauge(5)->BarValueColor(), QColor(0, 128, 0));
    EXPECT_EQ(gauge(6)->BarValueColor(), QColor(255, 128, 128));
}

TEST_F(Diagnostic, ALostAnswerIsAskedForAgainAndSilenceEndsTheLoop)
{
    ASSERT_TRUE(openDiagnostics(105));
    const int from = int(module->requests().size());
    click(f->btnCells);
    vt.advance(1000);
    // One answer lost: the same request again after the reply wait, then the loop goes on.
    module->faults.dropReply = module->repliesSent() + 1;
    // dropReply takes the number of a reply counted over the whole run, so repliesSent() + 1 is
    // the next one. 12 s cover the 10 s reply wait and leave time for the loop to resume.
    vt.advance(12000);
    const QList<int> waited = gaps(ticksOf("03 11", from));
    // One gap must be the full reply wait of 10 s plus at most 200 ms, the usual gap between two
    // requests.
    EXPECT_TRUE(
        std::any_of(waited.cbegin(), waited.cend(), [](int gap) { return gap > 10000 && gap <= 10200; }));
    EXPECT_TRUE(f->session().isRunning());
    // Counting again after the repeat shows that the loop really continues and did not stop after
    // one more request.
    const int before = int(ticksOf("03 11", from).size());
    vt.advance(1000);
    EXPECT_GT(ticksOf("03 11", from).size(), before);

    // A damaged answer is asked for again at once.
    module->faults.badCrcReply = module->repliesSent() + 1;
    // One second is much shorter than the 10 s reply wait, so the log line must come from the
    // damaged answer and not from a timeout.
    vt.advance(1000);
    EXPECT_TRUE(f->Memo1->toPlainText().contains(QStringLiteral("CRC ERROR ponawiam")));
    EXPECT_TRUE(f->session().isRunning());

    // The module falls silent: five sends, then the message and the end.
    module->faults.silent = true;
    // Five sends with 10 s of waiting each take about 50 s, well within the limit.
    ASSERT_TRUE(ended(120000));
    // Comparing the whole list also proves that the silence leads to a single message and not to
    // one for every repeat.
    EXPECT_EQ(
        dialogs.texts(),
        QStringList{GetText(110) + QStringLiteral("\n/dev/ttyUSB0: moduł nie odpowiedział na polecenie "
                                                  "„Odczyt stacji bazowych” (wysłane 5 razy, na każdą "
                                                  "odpowiedź czekano 10 s).\nSprawdź podłączenie głowicy "
                                                  "optycznej lub kabla USB i zasilanie modułu.")});
    EXPECT_EQ(dialogs.entries().value(0).kind, platform::MsgKind::Error);
    EXPECT_TRUE(f->gbDiagnostic->isHidden());
    EXPECT_FALSE(f->btnStart->isHidden());
}

TEST_F(Diagnostic, TheSignalLoopThroughDuplicatesAndSplitAnswers)
{
    // The faults are set only after the view is open, so the start of the session runs
    // undisturbed.
    ASSERT_TRUE(openDiagnostics(2100));
    module->faults.splitReply = sim::TransportFaults::Every;
    module->faults.duplicateReply = module->repliesSent() + 2;
    const int from = int(module->requests().size());
    click(f->btnGetSignal);
    vt.advance(6000);
    const QList<qint64> ticks = ticksOf("03 0A", from);
    ASSERT_GE(ticks.size(), 5);
    // The same bounds as for an undisturbed line: neither answers arriving in pieces nor a
    // repeated one may change the rhythm.
    for (int gap : gaps(ticks))
        EXPECT_TRUE(gap >= 1000 && gap <= 1200) << gap;
    EXPECT_EQ(f->lblCSQ->text(), QStringLiteral("20"));
}

TEST_F(Diagnostic, MeterChannel)
{
    ASSERT_TRUE(openDiagnostics(105));
    EXPECT_FALSE(f->btnCheckMeter->isHidden());
    // A meter number of four characters or fewer asks for nothing.
    f->edMeterNo->setText(QStringLiteral("1234"));
    // The number is refused before anything is sent, which is why half a second without an 03 0C
    // request is enough to prove it.
    click(f->btnCheckMeter);
    vt.advance(500);
    EXPECT_FALSE(requests().contains("03 0C"));

    f->edMeterNo->setText(QStringLiteral("12345678"));
    click(f->btnCheckMeter);
    ASSERT_TRUE(vt.runUntil([&] { return f->session().inTransparency(); }, 5000));
    EXPECT_EQ(requests().last(), QStringLiteral("03 0C"));
    for (QPushButton *b : {f->btnGetSignal, f->btnCheckMeter, f->btnCells, f->btnSendAT})
        EXPECT_FALSE(b->isEnabled());

    // "Sprawdź stacje bazowe" while the channel is open sends nothing and restarts the idle time.
    vt.advance(8000);
    const int sent = int(module->requests().size());
    // Opening the channel disabled this button and a disabled button ignores clicks, so the test
    // enables it by hand to reach its handler.
    f->btnCells->setEnabled(true);
    click(f->btnCells);
    vt.advance(8000);
    // Two waits of 8 s make 16 s, more than the 12 s idle limit. The channel is still open only
    // because the click between them restarted the count.
    EXPECT_EQ(module->requests().size(), sent);
    EXPECT_FALSE(f->pnlDiag->isHidden());
    EXPECT_TRUE(f->session().inTransparency());

    // No meter answers behind this module: the check ends with its message; 12 s after the
    // last activity the channel counts as closed and the buttons come back.
    ASSERT_TRUE(vt.runUntil([&] { return !f->meters().IsConnecting; }, 120000));
    // Must hold before the first text is read below, so it is an ASSERT and not an EXPECT.
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(GetText(126) + QLatin1Char('\n')));
    // Half a second more than the 12 s idle limit, counted from the end of the meter check.
    vt.advance(12500);
    EXPECT_FALSE(f->session().inTransparency());
    for (QPushButton *b : {f->btnGetSignal, f->btnCheckMeter, f->btnCells})
        EXPECT_TRUE(b->isEnabled());
    EXPECT_TRUE(f->gbDiagnostic->isHidden());
    EXPECT_FALSE(f->btnStart->isHidden());
}

TEST_F(Diagnostic, OverGprsThePingRunsBesideTheSignal)
{
    // The test keeps its own share of the probe, so it can read the call count after the view has
    // been given it.
    auto probe = std::make_shared<InstantProbe>();
    // Set before the session starts, so no ping of this test goes out to a real network.
    f->diagnostics().ping().setProbe(probe);
    ASSERT_TRUE(openDiagnostics(2100, 2));
    EXPECT_FALSE(f->memStat->isHidden());
    EXPECT_TRUE(f->btnCheckMeter->isHidden());
    // A line already in the list must stay first, since the ping run appends to the list and does
    // not clear it.
    f->memStat->appendPlainText(QStringLiteral("earlier"));
    const int from = int(module->requests().size());
    click(f->btnGetSignal);
    EXPECT_FALSE(f->PB1->isHidden());
    EXPECT_EQ(f->PB1->maximum(), 5000);
    runWithThreads(5000);
    EXPECT_GE(probe->calls.load(), 5);
    EXPECT_GE(ticksOf("03 0A", from).size(), 4);
    const QStringList lines = f->memStat->toPlainText().split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], QStringLiteral("earlier"));
    EXPECT_EQ(lines[1], QStringLiteral("0002: Odebrano bajtów 64 z 10.0.0.1: czas=40 ms"));
    // The bar shows the time left of the 5000 ms limit: 5000 - 40 = 4960, so a quick answer gives
    // a nearly full bar.
    EXPECT_EQ(f->PB1->value(), 4960);
    EXPECT_EQ(f->PB1->barColorFrom(), QColor(0, 255, 0));
    EXPECT_EQ(f->PB->value(), 20);

    // "Zakończ" ends the ping run too.
    click(f->btnEnd);
    runWithThreads(3000);
    EXPECT_FALSE(f->session().isRunning());
    // The count is taken once the session is over. If it is unchanged after 3 more seconds, no
    // timer of the ping run is still active.
    const int echoes = probe->calls.load();
    runWithThreads(3000);
    EXPECT_EQ(probe->calls.load(), echoes);
}
