/*
 * Runs two conversations with electricity meters for the main window, each through its own TLZQJ
 * component. The meter check goes over the port of the open module session and ends that session
 * when it finishes; the test readout makes a TCP connection of its own. A start method fills in
 * the component and sets the flags, and from there the component's callbacks drive everything:
 * states go to the status line or the memo, results and failures to the memo, the log and dialogs.
 * The flags decide which callback may still speak, so they are set before the component is started
 * or stopped.
 */
#include "meter_readouts.h"

#include "kxcfg/blocks/block_bytes.h"
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/connection_messages.h"
#include "kxcfg/link/kx_log.h"
#include "tfrm_gprs1.h"

#include "platform/dialogs.h"
#include "platform/time_source.h"
#include "platform/widgets/widget_lists.h"
#include "platform/win1250.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>

#include <utility>

namespace kxcfg {

namespace {

// The hidden protocol memo `Memo1` as the meter component's trace output.
class PlainTextMemo : public meter::MemoLines
{
public:
    // The edit is borrowed from the window and has to outlive this object.
    explicit PlainTextMemo(QPlainTextEdit *edit) : m_edit(edit) {}
    bool isVisible() const override { return m_edit->isVisible(); }
    bool isEmpty() const override { return m_edit->document()->isEmpty(); }
    QString lastLine() const override { return m_edit->document()->lastBlock().text(); }
    void addLine(const QString &line) override { m_edit->appendPlainText(line); }
    void replaceLastLine(const QString &line) override
    {
        QTextCursor c(m_edit->document()->lastBlock());
        // BlockUnderCursor also selects the separator in front of the block. With several lines
        // the last one therefore goes away whole and appending makes it anew; a single line has no
        // separator before it and is overwritten in place.
        c.select(QTextCursor::BlockUnderCursor);
        if (m_edit->document()->blockCount() > 1) {
            c.removeSelectedText();
            m_edit->appendPlainText(line);
        } else {
            c.insertText(line);
        }
    }

private:
    QPlainTextEdit *m_edit;
};

// The traffic view `AdTerminal1`: what goes out and what comes in, as text.
class PlainTextTerminal : public meter::TerminalView
{
public:
    explicit PlainTextTerminal(QPlainTextEdit *edit) : m_edit(edit) {}
    bool isVisible() const override { return m_edit->isVisible(); }
    bool isActive() const override { return m_active; }
    void setActive(bool active) override { m_active = active; }
    void writeSent(const QByteArray &bytes) override { write(bytes); }
    void writeReceived(const QByteArray &bytes) override { write(bytes); }

private:
    // Line feeds and printable bytes go out as they are, a CR is dropped and other control bytes
    // are shown in hex: 02 41 0D 0A 03 becomes "<02>A", a new line and "<03>". Bytes from 80 up
    // appear as the Latin-1 character of that value.
    void write(const QByteArray &bytes)
    {
        if (!m_active)
            return;
        // A cursor of its own, put at the end, keeps the traffic in order wherever the user has
        // clicked in the view.
        QTextCursor c(m_edit->document());
        c.movePosition(QTextCursor::End);
        QString text;
        text.reserve(bytes.size());
        for (char ch : bytes) {
            const auto b = static_cast<unsigned char>(ch);
            if (b == '\n' || (b >= 0x20 && b != 0x7f))
                text.append(QChar(b));
            else if (b != '\r')
                text.append(QStringLiteral("<%1>").arg(b, 2, 16, QLatin1Char('0')).toUpper());
        }
        c.insertText(text);
    }

    QPlainTextEdit *m_edit;
    // Written to only while a component has attached it (it is in sight then): the meter check,
    // whose group hides it, leaves nothing in the test readout's view.
    bool m_active = false;
};

// The meter check ends the module session: its message says so.
const QString MeterCheckEnded = QStringLiteral(
    "Sesja z modułem została zakończona; aby dalej pracować z modułem, naciśnij „Rozpocznij”.");

// The port and timeout taken when their fields hold no whole number: "" or "abc" gives 2223, while
// "0" is a number and is passed on as 0.
constexpr int DefaultRemotePort = 2223;
constexpr int DefaultReadTimeout = 5000;
// Length of the star lines that frame the readout's text in the memo.
constexpr int AsteriskCount = 38;

// A whole decimal number, or nothing for any other text.
std::optional<int> wholeNumber(const QString &text)
{
    bool ok = false;
    const int v = text.toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return v;
}

} // namespace

// The form of the typed number decides how the meter is called. "123.4567" gives mtMRV and "123
// 4567" gives mtMRVOBIS, both kept as typed. Any other number is padded to eight digits: "12345"
// becomes "00012345" and, starting with a zero, mtEMH, while "12345678" is mtLGZ. Longer numbers
// are not cut.
std::optional<MeterCheckTarget> meterCheckTarget(const QString &typed)
{
    // Besides turning away short numbers this guarantees that the fourth character read below
    // exists.
    if (typed.size() <= 4)
        return std::nullopt;
    MeterCheckTarget t;
    t.number = typed;
    const QChar fourth = typed.at(3);
    if (fourth == QLatin1Char('.')) {
        t.family = meter::mtMRV;
    } else if (fourth == QLatin1Char(' ')) {
        t.family = meter::mtMRVOBIS;
    } else {
        while (t.number.size() < 8)
            t.number.prepend(QLatin1Char('0'));
        t.family = t.number.startsWith(QLatin1Char('0')) ? meter::mtEMH : meter::mtLGZ;
    }
    return t;
}

// The producer is the position in the window's list, so the cases must follow the order of its
// items. For the first one the length decides: "123.4567890" has 11 characters and a dot and gives
// mtMRV, the same length without a dot gives mtMRVOBIS, and anything shorter mtEMH. With no
// selection (-1) there is no type.
std::optional<meter::TLZQJLT> remoteMeterType(int producer, const QString &number)
{
    switch (producer) {
    case 0: // MERVANE
        if (number.size() >= 11)
            return number.contains(QLatin1Char('.')) ? meter::mtMRV : meter::mtMRVOBIS;
        return meter::mtEMH;
    case 1: // LANDIS+GYR
        return meter::mtLGZ;
    case 2: // ELSTER
        return meter::mtABB;
    default: return std::nullopt;
    }
}

// Gives the number of a text for GetText(), or 0 when the code has none.
int remoteErrorText(int errorCode)
{
    // Tested before the sign is dropped, because only the negative code has this text: 20 gives 0.
    // For the codes below the sign does not matter, so 3 and -3 both give 246.
    if (errorCode == -20)
        return 244;
    switch (errorCode < 0 ? -errorCode : errorCode) {
    case 1: return 245;
    case 3: return 246;
    case 7: return 247;
    case 9: return 248;
    case 10: return 249;
    case 11: return 250;
    case 102: return 251;
    case 103: return 252;
    case 104: return 253;
    case 106: return 254;
    case 107: return 255;
    default: return 0;
    }
}

QString meterCheckMessage(const QString &type, const QString &number, const QByteArray &soft,
                          const QByteArray &identification)
{
    const QString text =
        GetText(124) + QLatin1Char(' ') + type + QLatin1Char(' ') + GetText(125) + QLatin1Char(' ') + number;
    // Without its CR LF.
    const QByteArray version = soft.trimmed();
    const QByteArray id = identification.trimmed();
    // A version equal to the identification would only repeat it under the wrong label, so the
    // identification is shown under its own. With both empty the message ends after the number.
    if (version.isEmpty() || version == id)
        return id.isEmpty() ? text : text + QStringLiteral(", identyfikator: ") + platform::fromWin1250(id);
    return text + QStringLiteral(" v. ") + platform::fromWin1250(version);
}

// The maker is found by the start of the header, so one beginning with "/LGZ" names LANDIS+GYR. An
// unknown mark leaves the maker empty, and the callers then word their messages without it; the
// identification is filled in either way.
RefusedMeter refusedMeter(const QByteArray &header)
{
    // The manufacturers' marks the sign-on knows, and the makers the program names for them.
    static const std::pair<const char *, const char *> makers[] = {
        {"/MRV", "MERVANE"},
        {"/LGZ", "LANDIS+GYR"},
        {"/ABB", "ELSTER"},
        {"/EMH", "EMH"},
    };
    RefusedMeter meter;
    for (const auto &[mark, maker] : makers) {
        if (header.startsWith(mark))
            meter.maker = QLatin1String(maker);
    }
    // Without its line end; no control character goes into a message.
    meter.identification = platform::fromWin1250(header);
    meter.identification.removeIf([](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return meter;
}

// Gives a phrase in the instrumental case, to stand inside the callers' sentences after
// „odpowiedział”; a new wording has to fit there too.
QString refusedAnswer(const RefusedMeter &meter)
{
    const QString answer = QStringLiteral("komunikatem identyfikacyjnym „%1”").arg(meter.identification);
    return meter.maker.isEmpty() ? answer
                                 : answer + QStringLiteral(" (licznik producenta %1)").arg(meter.maker);
}

// To be called before each conversation, or the repeat counts of the last one would carry over. -1
// stands for no state seen yet.
void MeterStateWatch::reset()
{
    m_last = m_lastShown = -1;
    m_entries.clear();
}

// Turns the component's stream of states into lines worth showing. The states A, pause, A, B, A
// give the text of A, nothing, nothing, the text of B, and the text of A with "(po raz 2)".
std::optional<QString> MeterStateWatch::next(int state)
{
    if (state == m_last)
        return std::nullopt;
    // Remembered before the text is looked up, so that a wordless state counts as seen as well;
    // the last state shown is kept apart for the comparison further down.
    m_last = state;
    const QString text = meter::TCustomLZQJ::GetMainStatustStr(state);
    if (text.isEmpty() || text == QLatin1String("???"))
        return std::nullopt; // a pause or a step with no words of its own
    if (state == m_lastShown)
        return std::nullopt; // back after a pause: still the same step
    m_lastShown = state;
    const int times = ++m_entries[state];
    return times > 1 ? QStringLiteral("%1 (po raz %2)").arg(text).arg(times) : text;
}

// Both components write to one memo object, but each has its own terminal object over the same
// view. The active flag lives in the terminal object, so activating one leaves the other inactive.
MeterReadouts::MeterReadouts(TfrmGPRS1 &form, ConfigSession &session)
    : m_form(form), m_session(session), m_memo1(std::make_unique<PlainTextMemo>(form.Memo1)),
      m_checkTerminal(std::make_unique<PlainTextTerminal>(form.AdTerminal1)),
      m_terminal(std::make_unique<PlainTextTerminal>(form.AdTerminal1))
{
    MeterTester = new meter::TLZQJ(this);
    MeterTester->setObjectName(QStringLiteral("MeterTester"));
    GPRSRead = new meter::TLZQJ(this);
    GPRSRead->setObjectName(QStringLiteral("GPRSRead"));
    // The settings common to both come from here; the calls below add what differs, such as 9600
    // and lcmRR for the check against 19200 and lcmRU1 for the readout.
    setUpComponent(*MeterTester);
    setUpComponent(*GPRSRead);

    MeterTester->setComSpeed(9600);
    MeterTester->setLZQJMode(meter::lcmRR);
    MeterTester->setWithCLO(true);

    GPRSRead->setComSpeed(19200);
    GPRSRead->setLZQJMode(meter::lcmRU1);
    GPRSRead->setWith485(true);
    GPRSRead->setWithTransparentETH(true);
    GPRSRead->setWithGPRS(true);

    // The handlers hold a bare this, so one added here must also be cleared in the destructor.
    MeterTester->OnConnect = [this](meter::TCustomLZQJ *s) { MeterTesterConnect(s); };
    MeterTester->OnError = [this](meter::TCustomLZQJ *s, const QString &c, int e) {
        MeterTesterError(s, c, e);
    };
    MeterTester->OnChangeState = [this](meter::TCustomLZQJ *s) { MeterTesterChangeState(s); };
    GPRSRead->OnChangeState = [this](meter::TCustomLZQJ *s) { GPRSReadChangeState(s); };
    GPRSRead->OnModemConnect = [this](meter::TCustomLZQJ *s) { GPRSReadModemConnect(s); };
    GPRSRead->OnConnect = [this](meter::TCustomLZQJ *s) { GPRSReadConnect(s); };
    GPRSRead->OnMeterReaded = [this](meter::TCustomLZQJ *s, const QByteArray &d, bool crc) {
        GPRSReadMeterReaded(s, d, crc);
    };
    GPRSRead->OnMeterDisconnect = [this](meter::TCustomLZQJ *s) { GPRSReadMeterDisconnect(s); };
    GPRSRead->OnDisconnect = [this](meter::TCustomLZQJ *s) { GPRSReadDisconnect(s); };
    GPRSRead->OnError = [this](meter::TCustomLZQJ *s, const QString &c, int e) { GPRSReadError(s, c, e); };

    connect(m_form.btnReadRemote, &QPushButton::clicked, this, [this] { btnReadRemoteClick(); });
    connect(m_form.btnBreak, &QPushButton::clicked, this, [this] { btnBreakClick(); });
}

MeterReadouts::~MeterReadouts()
{
    // The components go before the memos they write to.
    for (meter::TLZQJ *c : {MeterTester, GPRSRead}) {
        // With the handlers gone, nothing the component reports while it is taken down can call
        // into this half-destroyed object.
        c->OnConnect = nullptr;
        c->OnError = nullptr;
        c->OnChangeState = nullptr;
        c->OnModemConnect = nullptr;
        c->OnMeterReaded = nullptr;
        c->OnMeterDisconnect = nullptr;
        c->OnDisconnect = nullptr;
        c->Memo = nullptr;
        c->Terminal = nullptr;
        // The check's port belongs to the module session, so the component lets go of it before it
        // is deleted.
        c->releasePort();
    }
    // Deleted by hand although they are children of this object: QObject deletes its children only
    // after the members, and so the memo and terminal objects, are gone.
    delete MeterTester;
    delete GPRSRead;
}

// Part of this is only a starting value: CheckMeter() and btnReadRemoteClick() set the meter type
// again, and the latter also the TCP port and timeout.
void MeterReadouts::setUpComponent(meter::TLZQJ &c)
{
    c.setComNumber(0);
    c.setCheck2x(false);
    c.setConnectTries(3);
    c.setMaxTries(3);
    c.setMeterType(meter::mtMRV);
    c.setOrdersAsString(true);
    c.setWithIrda(false);
    c.setWithElester(false);
    c.setWithRadio(false);
    c.setElesterObjectNo(0);
    c.setWatchDogInterval(3000);
    c.setxRUQICanals("11110000");
    c.setDefaultSpeeds(true);
    c.setCyclesBack(0);
    c.setModemDialType(meter::dtTonowe);
    c.setModemTransmission(false);
    c.setNDasmModemTransmission(false);
    c.setNDa2smEthTransparent(false);
    c.setNDa2smModTransparent(false);
    c.setNDasmPacketTransmission(false);
    c.setWQTTransmission(false);
    c.setWQTWaitDelay(30000);
    c.setPCWithGSMModem(false);
    c.setGSMFrameFormat(meter::ff7E1);
    c.setWithTC65(false);
    c.setEthPort(0);
    c.setEthTimeout(5000);
    c.setOPTOHigher(false);
    c.setProcessCycles(false);
    c.setProcessHours(false);
    c.setProcessSummerWinter(false);
    c.setMBusAddr(meter::atExtended);
    c.setWithMBus(false);
    c.setThreadWorkDelay(false);
    c.setWhatProfile(1);
}

// A text with line feeds becomes several memo lines, which GPRSReadMeterReaded() relies on to
// write a whole readout in one call.
void MeterReadouts::memoStatLine(const QString &line)
{
    m_form.MemoStat->appendPlainText(line);
}

// ---------------------------------------------------------------------------------------------
// The meter check

void MeterReadouts::CheckMeter()
{
    // A number too short to be called ends the check here, before any button or the session is
    // touched.
    const std::optional<MeterCheckTarget> target = meterCheckTarget(m_form.edMeterNo->text());
    if (!target)
        return;
    platform::setEnabled({m_form.btnGetSignal, m_form.btnCheckMeter, m_form.btnCells, m_form.btnSendAT},
                         false);
    m_session.touchMeterChannel();
    platform::Port *port = m_session.link().port();
    if (!port)
        return;
    MeterTester->setMeterType(target->family);
    // The number goes out in its padded form, not as typed.
    MeterTester->setNo485(platform::toWin1250(target->number));
    // The component traces to the window's first memo and traffic view.
    if (!MeterTester->Memo)
        MeterTester->Memo = m_memo1.get();
    if (!MeterTester->Terminal)
        MeterTester->Terminal = m_checkTerminal.get();
    // Kept for the status lines and messages the callbacks write later, so the user sees the
    // number that was really called.
    m_checkNumber = target->number;
    m_checkStates.reset();
    m_form.showStatus(QStringLiteral("Sprawdzanie licznika %1").arg(m_checkNumber));
    // Set before the call starts, because MeterTesterChangeState() ignores states while it is
    // false and the first ones may come from within TestConnect().
    IsConnecting = true;
    MeterTester->TestConnect(port, &m_form);
}

void MeterReadouts::moduleSessionStarting()
{
    // The flag goes first, so that a state reported during the release no longer overwrites the
    // status line of the session now starting.
    IsConnecting = false;
    MeterTester->releasePort();
}

void MeterReadouts::moduleSessionEnded()
{
    // The disconnect comes while the component still holds the port; after the release it would
    // have none to work on.
    MeterTester->Disconnect();
    MeterTester->releasePort();
}

void MeterReadouts::MeterTesterChangeState(meter::TCustomLZQJ *)
{
    // States that come after the answer or the error are not part of the check and must not
    // replace the status shown by then.
    if (!IsConnecting)
        return;
    m_session.touchMeterChannel();
    if (const std::optional<QString> text = m_checkStates.next(MeterTester->GetMachineState()))
        m_form.showStatus(QStringLiteral("Sprawdzanie licznika %1: %2").arg(m_checkNumber, *text));
}

void MeterReadouts::MeterTesterConnect(meter::TCustomLZQJ *)
{
    // The check has its answer: what the component does from here on is no step of it.
    IsConnecting = false;
    // The text is put together before the disconnect, while the component still has the meter's
    // data, and the posted call below carries its own copy of it.
    const QString text = meterCheckMessage(platform::fromWin1250(MeterTester->GetMeterType()),
                                           platform::fromWin1250(MeterTester->GetMeterNumber()),
                                           MeterTester->GetMeterSoftStr(), MeterTester->Header) +
                         QLatin1Char('\n') + MeterCheckEnded;
    MeterTester->DisconnectFromMeter();
    // The log gets the message on one line, the dialog keeps its line breaks.
    writeKxLog(QStringLiteral("MeterCheck"), QString(text).replace(u'\n', u' '));
    // The message waits until the component's handler has returned, and comes over a window that
    // shows the session over, as it says.
    platform::post(this, [this, text] {
        meterCheckOver();
        platform::dialogs().message(text, platform::MsgKind::Information, platform::mbOK);
    });
}

// Only leNoConnect is put into words. For other codes the text stays empty, and the posted call
// then ends the check without a dialog or a log entry.
void MeterReadouts::MeterTesterError(meter::TCustomLZQJ *, const QString &, int ErrorCode)
{
    IsConnecting = false;
    QString said;
    if (ErrorCode == meter::leNoConnect) {
        // Where the meter was called, what it answered, and what to check.
        const QString place = sessionLinkPlace(m_form, m_session.linkInterface());
        // Tells the two causes apart: empty means the meter stayed silent, otherwise it answered
        // with a header that did not fit the call. Both the description and the advice follow from
        // this.
        const QByteArray &refused = MeterTester->RefusedHeader;
        const QString what =
            refused.isEmpty()
                ? QStringLiteral("%1: licznik nr %2 nie odpowiedział na wywołanie przez port licznika "
                                 "modułu (czekano na komunikat identyfikacyjny licznika).")
                      .arg(place, m_checkNumber)
                : QStringLiteral("%1: licznik nr %2 odpowiedział na wywołanie przez port licznika modułu "
                                 "%3, który nie pasuje do wywołania licznika o numerze w tej postaci.")
                      .arg(place, m_checkNumber, refusedAnswer(refusedMeter(refused)));
        const QString check =
            refused.isEmpty()
                ? QStringLiteral("Sprawdź numer licznika i podłączenie licznika do portu licznika modułu.")
                : QStringLiteral("Sprawdź numer licznika: od jego postaci zależy, jak licznik jest "
                                 "wywoływany.");
        said = GetText(126) + QLatin1Char('\n') + what + QLatin1Char('\n') + check + QLatin1Char('\n') +
               MeterCheckEnded;
        writeKxLog(QStringLiteral("MeterCheck"), QString(said).replace(u'\n', u' '));
    }
    // Posted for every error code, with or without a text, since meterCheckOver() has to run in
    // each case.
    platform::post(this, [this, said] {
        meterCheckOver();
        if (!said.isEmpty())
            platform::dialogs().message(said, platform::MsgKind::Error, platform::mbOK);
    });
}

// The common end of a check that succeeded and one that failed. It ends the module session, which
// the closing sentence of the messages announces, so the two must be changed together.
void MeterReadouts::meterCheckOver()
{
    m_form.btnCheckMeter->setEnabled(true);
    IsConnecting = false;
    m_session.SetEnd();
}

// ---------------------------------------------------------------------------------------------
// The test readout

void MeterReadouts::btnReadRemoteClick()
{
    // Never a connection to 0.0.0.0, which is this computer.
    const std::optional<QString> address = hostAddress(m_form.edIPRemote->text().trimmed());
    // A refused address returns before anything is cleared, so the memo and traffic of the
    // previous readout stay in view.
    if (!address) {
        m_form.edIPRemote->setFocus();
        const QString refused = hostAddressRefusal(GetText(19), m_form.edIPRemote->text());
        writeKxLog(QStringLiteral("TestReadout"),
                   QStringLiteral("nie rozpoczęty: ") + QString(refused).replace(u'\n', u' '));
        platform::dialogs().message(refused, platform::MsgKind::Error);
        return;
    }
    m_form.MemoStat->clear();
    m_form.AdTerminal1->clear();
    GPRSRead->Memo = m_memo1.get();
    GPRSRead->Terminal = m_terminal.get();
    GPRSRead->setEthIP(*address);
    GPRSRead->setEthPort(wholeNumber(m_form.edPortRemote->text()).value_or(DefaultRemotePort));
    GPRSRead->setEthTimeout(wholeNumber(m_form.edReadTimeout->text()).value_or(DefaultReadTimeout));
    // Unlike in the meter check the number is passed as typed, with no padding.
    GPRSRead->setNo485(platform::toWin1250(m_form.edRemoteMeterNumber->text()));
    GPRSRead->setPassword(platform::toWin1250(m_form.edPassRemote->text()));
    // When the list has no usable selection, the component keeps the meter type it had.
    if (const auto type =
            remoteMeterType(m_form.cbRemoteProducer->currentIndex(), m_form.edRemoteMeterNumber->text()))
        GPRSRead->setMeterType(*type);
    m_form.btnReadRemote->setEnabled(false);
    // The read and break buttons take turns. GPRSReadDisconnect() swaps them back, so a readout
    // has to end there for another to be possible.
    m_form.btnReadRemote->hide();
    m_form.btnBreak->show();
    memoStatLine(GetText(242));
    // What the last readout left behind is cleared before Connect(), since the callbacks test
    // these flags and may run from within that call.
    m_readoutStates.reset();
    m_readoutRunning = true;
    m_readoutLinkUp = false;
    m_readoutFailureSaid = false;
    m_readoutBroken = false;
    m_refusedSaid.clear();
    GPRSRead->Connect();
}

void MeterReadouts::btnBreakClick()
{
    // Set before the disconnect, so that an error it brings about is not told as a meter that did
    // not answer.
    m_readoutBroken = true;
    GPRSRead->Disconnect();
}

void MeterReadouts::windowClosing()
{
    // Nothing is logged when no readout is under way, and clearing the flag below makes a second
    // call do nothing.
    if (!m_readoutRunning)
        return;
    m_readoutRunning = false;
    const QString where = tcpEndpoint(GPRSRead->EthIP(), QString::number(GPRSRead->EthPort()));
    writeKxLog(QStringLiteral("TestReadout"),
               QStringLiteral("odczyt testowy licznika nr %1 przez moduł %2 zakończono zamknięciem okna, %3.")
                   .arg(platform::fromWin1250(GPRSRead->No485()).trimmed(), where,
                        m_readoutLinkUp ? QStringLiteral("zanim licznik przesłał cały odczyt")
                                        : QStringLiteral("zanim moduł przyjął połączenie")));
}

void MeterReadouts::GPRSReadChangeState(meter::TCustomLZQJ *)
{
    if (!m_readoutRunning)
        return;
    // Comes before the state's own line, so that the memo shows the meter's answer ahead of the
    // step that follows it.
    sayRefusedMeter();
    if (const std::optional<QString> text = m_readoutStates.next(GPRSRead->GetMachineState()))
        memoStatLine(QStringLiteral("Status: ") + *text);
}

// Reached both from an error and from a disconnect, which can follow one another for the same
// failure; m_readoutFailureSaid lets the first one speak. Once the link has been up, a failure is
// no longer one of connecting and is left to others.
void MeterReadouts::readoutLinkFailed()
{
    if (m_readoutLinkUp || m_readoutFailureSaid)
        return;
    m_readoutFailureSaid = true;
    const QString where = tcpEndpoint(GPRSRead->EthIP(), QString::number(GPRSRead->EthPort()));
    // With no error from the link itself, the failure is told as a timeout, with the time allowed.
    const QString why = GPRSRead->LinkError.isEmpty() ? connectionTimeout(where, GPRSRead->EthTimeout())
                                                      : connectionFailure(where, GPRSRead->LinkError);
    memoStatLine(why);
    const QString told = sentence(GetText(131)) + QLatin1Char('\n') + why;
    writeKxLog(QStringLiteral("TestReadout"), QString(told).replace(QLatin1Char('\n'), QLatin1Char(' ')));
    platform::dialogs().notify(told, platform::MsgKind::Error);
}

// An empty result makes the callers speak of the call („wywołania”) in place of the chosen
// producer.
QString MeterReadouts::chosenProducer() const
{
    return m_form.cbRemoteProducer->currentText();
}

void MeterReadouts::sayRefusedMeter()
{
    const QByteArray &refused = GPRSRead->RefusedHeader;
    // This runs at each change of state, and the component keeps its header between them.
    // Comparing with the last one told gives one memo line for repeated tries, and a new line when
    // a different header arrives.
    if (refused.isEmpty() || refused == m_refusedSaid)
        return;
    m_refusedSaid = refused;
    const QString producer = chosenProducer();
    memoStatLine(QStringLiteral("Licznik odpowiedział %1, który nie pasuje do %2.")
                     .arg(refusedAnswer(refusedMeter(refused)),
                          producer.isEmpty() ? QStringLiteral("wywołania")
                                             : QStringLiteral("wybranego producenta (%1)").arg(producer)));
}

// The closing line after a refused answer. With a header starting "/LGZ" and ELSTER chosen it
// names both makers; when either is unknown it says only that the identification does not fit.
QString MeterReadouts::refusedMeterEnd() const
{
    const QString maker = refusedMeter(GPRSRead->RefusedHeader).maker;
    const QString producer = chosenProducer();
    if (!maker.isEmpty() && !producer.isEmpty())
        return QStringLiteral(
                   "Nie zalogowano się do licznika: to licznik producenta %1, a wybrano producenta %2.")
            .arg(maker, producer);
    return QStringLiteral("Nie zalogowano się do licznika: jego komunikat identyfikacyjny nie pasuje do %1.")
        .arg(producer.isEmpty() ? QStringLiteral("wywołania")
                                : QStringLiteral("wybranego producenta (%1)").arg(producer));
}

void MeterReadouts::readoutMeterSilent()
{
    // The silence of the meter is worth a message only when the module had taken the connection,
    // no failure was told yet and the user did not break off the readout.
    if (!m_readoutLinkUp || m_readoutFailureSaid || m_readoutBroken)
        return;
    m_readoutFailureSaid = true;
    const QString port = QString::number(GPRSRead->EthPort());
    const QString where = tcpEndpoint(GPRSRead->EthIP(), port);
    // Rounded up to whole seconds: 4000 ms gives 4 and 4001 ms gives 5, so a wait under a second
    // is not told as 0.
    const qint64 waited = (platform::tickCount() - m_readoutLinkUpAt + 999) / 1000;
    const QString producer = chosenProducer();
    const QString number = platform::fromWin1250(GPRSRead->No485()).trimmed();
    const QByteArray &refused = GPRSRead->RefusedHeader;
    QString what;
    QString check;
    if (refused.isEmpty()) {
        what = QStringLiteral("%1: moduł przyjął połączenie, ale licznik nr %2%3 nie odpowiedział na "
                              "wywołanie w ciągu %4 s (czekano na komunikat identyfikacyjny licznika).")
                   .arg(where, number, producer.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(producer))
                   .arg(waited);
        check = QStringLiteral("Sprawdź numer licznika i producenta, to, czy port TCP %1 to port licznika w "
                               "module (a nie port konfiguracyjny), oraz podłączenie licznika do "
                               "modułu.")
                    .arg(port);
    } else {
        // The meter answered: a meter of another maker than the one chosen.
        const RefusedMeter meter = refusedMeter(refused);
        what = QStringLiteral("%1: moduł przyjął połączenie, a licznik nr %2 odpowiedział na wywołanie %3, "
                              "który nie pasuje do %4; próby trwały %5 s.")
                   .arg(where, number, refusedAnswer(meter),
                        producer.isEmpty() ? QStringLiteral("wywołania")
                                           : QStringLiteral("wybranego producenta (%1)").arg(producer))
                   .arg(waited);
        // A maker is recommended only when the producer list has an item with exactly that text;
        // one that refusedMeter() knows but the list does not offer gets the general advice.
        check = !meter.maker.isEmpty() && m_form.cbRemoteProducer->findText(meter.maker) >= 0
                    ? QStringLiteral("Wybrany producent może być błędny: wybierz producenta %1 i rozpocznij "
                                     "odczyt ponownie.")
                          .arg(meter.maker)
                    : QStringLiteral("Wybrany producent może być błędny: sprawdź producenta i numer "
                                     "licznika.");
    }
    writeKxLog(QStringLiteral("TestReadout"),
               GetText(126) + QLatin1Char(' ') + what + QLatin1Char(' ') + check);
    platform::dialogs().notify(GetText(126) + QLatin1Char('\n') + what + QLatin1Char('\n') + check,
                               platform::MsgKind::Error);
}

void MeterReadouts::GPRSReadModemConnect(meter::TCustomLZQJ *)
{
    // The flag and the time are set before the meter is called: readoutMeterSilent() needs both,
    // and counting from here keeps the time spent on connecting out of the seconds it reports.
    m_readoutLinkUp = true;
    m_readoutLinkUpAt = platform::tickCount();
    memoStatLine(GetText(259));
    memoStatLine(GetText(260));
    GPRSRead->ReadByModem();
}

void MeterReadouts::GPRSReadConnect(meter::TCustomLZQJ *)
{
    // Reports the sign-on only; the data comes later through GPRSReadMeterReaded().
    memoStatLine(GetText(243) + QLatin1Char(' ') + platform::fromWin1250(GPRSRead->GetMeterType()) +
                 QLatin1Char(' ') + platform::fromWin1250(GPRSRead->GetMeterNumber()));
}

void MeterReadouts::GPRSReadMeterReaded(meter::TCustomLZQJ *, const QByteArray &Dane, bool CRC)
{
    const QString stars(AsteriskCount, QLatin1Char('*'));
    memoStatLine(GetText(256));
    memoStatLine(stars);
    // One memo line per line of the text: CR LF, a bare CR or LF each end one.
    QString text = platform::fromWin1250(Dane);
    // The pair has to go before the single CR, or each CR LF would end two lines. "A", CR LF, "B",
    // CR, "C", CR LF becomes three lines, the last line feed being cut so that no blank line
    // precedes the stars.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    // The framing characters (STX, ETX) are not shown.
    text.removeIf(
        [](QChar c) { return c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'); });
    memoStatLine(text);
    memoStatLine(stars);
    // The checksum result only chooses the closing line; the text above is shown in both cases.
    memoStatLine(GetText(CRC ? 257 : 258));
}

void MeterReadouts::GPRSReadMeterDisconnect(meter::TCustomLZQJ *)
{
    // When the meter is done the link to the module is closed too, which leads on to
    // GPRSReadDisconnect() and the return of the read button.
    GPRSRead->Disconnect();
}

void MeterReadouts::GPRSReadDisconnect(meter::TCustomLZQJ *)
{
    // A link that failed without an error of its own (a network that cannot be reached) says why.
    if (!GPRSRead->LinkError.isEmpty())
        readoutLinkFailed();
    // Cleared before the closing line, so that no later state is written below it.
    m_readoutRunning = false;
    memoStatLine(QStringLiteral("Status: Rozłączono z modułem"));
    m_form.btnBreak->hide();
    m_form.btnReadRemote->show();
    m_form.btnReadRemote->setEnabled(true);
}

// Writes to the memo first and then, for the two codes below, hands over to the method that logs
// and shows the failure. The buttons are not touched here; that is left to GPRSReadDisconnect().
void MeterReadouts::GPRSReadError(meter::TCustomLZQJ *, const QString &, int ErrorCode)
{
    // Both conditions are needed: the same code also comes when the meter was silent, and then its
    // ordinary text is the right one.
    if (ErrorCode == meter::leNoConnect && !GPRSRead->RefusedHeader.isEmpty()) {
        // The meter answered, as a meter of another maker: said in words, not as the error's code.
        sayRefusedMeter();
        memoStatLine(refusedMeterEnd());
    } else {
        const int n = remoteErrorText(ErrorCode);
        // A code without a text leaves an empty line in the memo.
        memoStatLine(n ? GetText(n) : QString());
    }
    // The link to the module was not made: where it went, and why or what to check.
    if (ErrorCode == meter::leModemConnectingError)
        readoutLinkFailed();
    // The link was made, the meter behind the module never answered.
    if (ErrorCode == meter::leNoConnect)
        readoutMeterSilent();
}

} // namespace kxcfg
