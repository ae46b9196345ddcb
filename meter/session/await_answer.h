#pragma once

// Asking a device and waiting for its answer: the one rule every session step that sends a
// request and waits for what answers it follows, and the time-outs those steps wait with.
//
// A step that waits looks, at each run, at what it has heard since the request went out:
// - the answer it waits for (a flag the receive parser set, or an answer the pairing of
//   answers with requests judges to answer the request out): the wait is over, the step goes on;
// - nothing yet, within the time-out: it waits on (and says when it is next due);
// - nothing within the time-out, or an answer that asks for the request again at once (a NAK,
//   a damaged answer): the request goes out again while tries remain, else the step gives up;
// - a refusal that no repetition changes: it gives up at once.
// The tries are counted in a field of the session (each step keeps its own counter); a new
// try goes out while the raised counter stays within the step's limit.

#include <QtGlobal>

#include <algorithm>
#include <functional>

namespace meter {

// The time-outs of the steps that wait, in milliseconds, by where they come from.
namespace timeouts {

// ----- the meter (IEC 62056-21 dialogue), from its reaction time (the protocol allows a meter
// up to 1.5 s before it answers)
// The acknowledgement of a dynamic password (P2): twice the reaction time.
constexpr qint64 kDynamicPasswordAccept = 3000;
// The acknowledgement of a static password (P1): four times the reaction time (the meter
// compares the password with its store first).
constexpr qint64 kStaticPasswordAccept = 6000;
// The acknowledgement of the switch into programming mode (E2_SETENA(1)): as for P2.
constexpr qint64 kSetenaAccept = 3000;
// The meter number asked for after the password phase (R1L(), R5C.1.0(), R2D110(), ...): as
// for P2.
constexpr qint64 kMeterNumber = 3000;
// A password's acknowledgement is looked for only this long after the password went out (well
// within the reaction time: nothing is missed, and the link has carried the password)...
constexpr qint64 kDynamicPasswordSettle = 50;
constexpr qint64 kStaticPasswordSettle = 100;
// ...on a slow link (GPRS, radio) the password itself takes longer to arrive.
constexpr qint64 kStaticPasswordSettleSlow = 1000;

// The time and date registers of foreign meters before their daily profile: the answer is
// looked at once this has passed after the question (the meter answers well within it), and
// asked for again if it is not in.
constexpr qint64 kForeignClock = 2000;
// Steps that wait for the answer to a request of the command loop (a readout's question, a
// register, a day of a profile) wait for the session's setting FWatchDogInterval, which the
// sign-on sets from the link and the meter family.

// The acknowledgement of a write or an E2 command (the command loop): the session's setting
// FWatchDogInterval, at most this long (a meter acknowledges at once once it has the command)...
constexpr qint64 kCommandAcceptCap = 6000;
// ...but a meter that clears its memory (W1Y05()) acknowledges only when it is done.
constexpr qint64 kClearMemoryAccept = 30000;
// On a slow link (GPRS, radio; a dial-up modem) a table readout that has not begun after this
// long is asked for again by a new sign-on: the meter has not heard the acknowledgement.
constexpr qint64 kSlowLinkReadoutStart = 10000;
constexpr qint64 kModemReadoutStart = 6000;
// The keep-alive of an idle session: a character (or an E2F101() of a meter with the VDEW
// protocol) this often keeps the meter from ending the dialogue (its own inactivity time-out
// is longer).
constexpr qint64 kKeepAlive = 4000;
// The meter's password request (P0) is looked for at this interval after the acknowledgement,
// 20 times; on a slow link a sign-on that brought none after this long is made again.
constexpr qint64 kPasswordRequestLook = 50;
// After the first look the request is looked for at this interval (the LZQM answers sooner).
constexpr qint64 kPasswordRequestRelook = 250;
constexpr qint64 kPasswordRequestRelookLzqm = 80;
constexpr qint64 kSlowLinkPasswordRequest = 6000;
// Before the addressed call on a bus the line is listened to this long: what comes meanwhile is
// debris of another dialogue.
constexpr qint64 kDebrisListen = 1500;
// An optical head that echoes what is sent: the identification is taken only this long after
// it came (the echo has passed by then).
constexpr qint64 kEchoSettle = 1000;

// ----- the dial-up modem (Hayes)
// From the dial command to the modem's CONNECT, BUSY, NO DIALTONE or NO CARRIER: dialling,
// ringing and the carrier handshake of the two modems.
constexpr qint64 kModemDial = 70000;
// The initialisation of the modem: DTR dropped and raised (the modem resets), each command's
// "OK", and the "OK" to the owner's initialisation string (which may take the modem longer).
constexpr qint64 kModemDtrDrop = 500;
constexpr qint64 kModemCommand = 1500;
constexpr qint64 kModemInitString = 2000;

// ----- the communication unit WQT and the adapter NDa behind a modem or over TCP
// The unit's or adapter's greeting after the link came up is awaited for the session's setting
// FWQTWaitDelay; the answer to the log-on password comes within this time.
constexpr qint64 kLogonPassword = 10000;
// The adapter's meter list (LIST).
constexpr qint64 kAdapterList = 6000;
// Over a modem an adapter's answer through the command loop that has not begun after this long
// restarts the readout.
constexpr qint64 kAdapterAnswerStart = 6000;
// Between two days of daily data: what still arrives belongs to the day asked before.
constexpr qint64 kAdapterDayPause = 1500;
// Over TCP an adapter that refused the connection for too many users is connected again after
// this long; one that ended the connection after this long.
constexpr qint64 kAdapterFullPause = 5000;
constexpr qint64 kAdapterEndedPause = 500;
// The adapter's confirmation of the packet mode (PACK).
constexpr qint64 kAdapterPacketMode = 10000;
// The adapter's online values and last cycles (ONL, ONC): the adapter asks the meter first.
constexpr qint64 kAdapterOnline = 15000;
// One day of daily data (DADnn): the time-out runs again from each byte received.
constexpr qint64 kAdapterDay = 10000;
// The transparent mode: the adapter's answer to /R (its state) and to /B (the start).
constexpr qint64 kTransparentState = 3000;
constexpr qint64 kTransparentStart = 6000;
// After /R the adapter is asked for the meter's state (/S) at this interval, until it reports the
// meter ready (status 3) or the whole wait is over.
constexpr qint64 kTransparentReadyAsk = 5000;
constexpr qint64 kTransparentReady = 60000;
// A TCP link to a transparent module is used only once it has stood this long (the module's
// side of the link settles first).
constexpr qint64 kTcpLinkSettle = 1000;

// ----- the Elester radio modem
// The modem's answer to one registration frame.
constexpr qint64 kRadioRegistration = 1500;

// ----- M-Bus
// M-Bus steps wait for the session's setting FWatchDogInterval, which the M-Bus sign-on sets
// from the line speed (the slave's reaction time of EN 13757-2 plus the frame's transfer time).
// Before a frame goes again the line is left quiet a moment (what a slave still sends ends
// first): briefly while the connection is set up, longer for a telegram or a command.
constexpr qint64 kMBusSetupPause = 10;
constexpr qint64 kMBusResendPause = 200;
// A readout delivered, the session ends this much later; a broadcast (which nothing answers) is
// complete this much after it went.
constexpr qint64 kMBusReadoutEndPause = 1000;
constexpr qint64 kMBusBroadcastPause = 500;

// ----- the LZM meters
// The line rests this long before a firmware probe (a command only some firmware versions know)
// and after it; the answer to the probe has this long after that.
constexpr qint64 kLzmProbePause = 100;
constexpr qint64 kLzmProbeAnswer = 1000;
// A meter that closes its answers without a block check: the machine rests this long after each
// look at the answer.
constexpr qint64 kNoBlockCheckPause = 100;

// ----- the readouts of older meters and of EMH meters
// After each look at an answer of a register table or of an EMH profile the machine rests this
// long before its next step.
constexpr qint64 kAnswerPause = 10;

// ----- the sign-on on a bus or a line, and the session's start and end
// The next step at once, but through the delay state (on the machine's next turn).
constexpr qint64 kNextTurn = 1;
// A NAK to the addressed call: another dialogue holds the bus; the call goes again this much
// later (twice), then after the break command this much later.
constexpr qint64 kAddressedCallBusy = 15000;
constexpr qint64 kAfterBreakCommand = 5000;
// On a direct line, the answer to the addressed call in: the sign-on request goes this much later;
// the identification in: its acceptance is looked at this much later.
constexpr qint64 kBeforeSignOnRequest = 50;
constexpr qint64 kBeforeWorkModeAcceptance = 10;
// A bus meter takes the acknowledgement (the option select) only after this pause.
constexpr qint64 kBeforeAcknowledgement = 1000;
// A GPRS link is made again this long after the session started over.
constexpr qint64 kGprsReconnect = 2000;
// The synchronising packets begin this long after the TCP link came up.
constexpr qint64 kSyncPacketsStart = 1000;
// The end: "ATH" sent twice this far apart; the adapter's answer to "QUIT"; the link is closed
// this long after the last command.
constexpr qint64 kHangUpRepeat = 1000;
constexpr qint64 kAdapterQuit = 5000;
constexpr qint64 kBeforeClose = 50;

} // namespace timeouts

// What the step has heard since its request went out.
enum class Heard {
    Nothing,  // no answer (yet)
    Answer,   // the answer the step waits for
    AskAgain, // an answer that asks for the request again at once (a NAK, a damaged answer)
    Refusal,  // a refusal that ends the tries at once
};

enum class WaitResult {
    Answered,   // the step goes on with the answer
    Waiting,    // nothing yet within the time-out
    AskedAgain, // the request went out again
    GaveUp,     // the tries ran out: the give-up action ran
};

// One request and the wait for its answer.
struct AnswerWait
{
    // How long an answer may take from the last send; the wait is over once more has passed.
    // 0: the answer is due by the first look after the settle time.
    qint64 timeout = 0;
    // The answer is looked at only once this much has passed since the send (the device's
    // reaction time: what comes earlier is not all of it yet); a stop skips it.
    qint64 settle = 0;
    // The tries counter of the step is raised at each time-out (or answer that asks again); the
    // request goes out again while it stays within this limit.
    int limit = 0;
    // A stop of the session ends the wait at once (the step then asks again or gives up as on a
    // time-out; the stop leads the session into its end right after).
    bool endsWhenStopping = false;
    // Sends the request again, with what belongs to a new send (its answer flags cleared).
    std::function<void()> askAgain{};
    // Gives up: reports the error and chooses the next state.
    std::function<void()> giveUp{};
};

// One look at a wait: sentAt is when the request last went out (set again by a new try), tries
// the step's counter, now the tick of the look. The actions of w run as the result says.
template <typename Count>
WaitResult awaitAnswer(Heard heard, bool stopping, qint64 now, qint64 &sentAt, Count &tries,
                       const AnswerWait &w)
{
    if (now - sentAt < w.settle && !stopping)
        return WaitResult::Waiting;
    if (heard == Heard::Answer)
        return WaitResult::Answered;
    const bool over = now - sentAt > w.timeout || (w.endsWhenStopping && stopping);
    if (heard == Heard::Nothing && !over)
        return WaitResult::Waiting;
    ++tries;
    if (heard != Heard::Refusal && int(tries) <= w.limit) {
        sentAt = now;
        if (w.askAgain)
            w.askAgain();
        return WaitResult::AskedAgain;
    }
    if (w.giveUp)
        w.giveUp();
    return WaitResult::GaveUp;
}

// The next tick at which a wait that began at sentAt has something to decide: the end of its
// settle time, else the first tick past its time-out.
inline qint64 waitDeadline(qint64 sentAt, qint64 now, const AnswerWait &w)
{
    return now < sentAt + w.settle ? sentAt + w.settle : sentAt + std::max(w.timeout, w.settle) + 1;
}

} // namespace meter
