// Passwords and the programming mode: the answer to the meter's password request, the wait for
// its acceptance, the switch into programming mode and back.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/lzqj_errors.h"
#include "meter/meter_kinds.h"
#include "meter/service_conf.h"

#include "platform/dialogs.h"

namespace meter {

namespace {

// A password (and the switch into programming mode) is sent again after a time-out until the
// raised count of tries passes these limits: a dynamic password 5 times in all, a static one
// 3 times, E2_SETENA(1) 5 times.
constexpr int kDynamicPasswordTries = 4;
// Traced for the static password: the count starts at 0, time-outs raise it to 1 and 2 and each
// sends again, and the next one makes 3, which is over 2 and gives up. That is 1 + 2 = 3 sendings.
constexpr int kStaticPasswordTries = 2;
constexpr int kSetenaTries = 4;

} // namespace

// Turns the meter's hex seed into the hex answer by one addition and one remainder. A seed that
// can't be converted doesn't stop the log-on: the mode drops to lcmRR and the configured read
// answer is returned instead, so a caller can't tell this from a calculated answer except by
// FLZQJMode.
QByteArray Passwords::CalcDynamicPassword(const QByteArray &seed)
{
    // Eight hex digits are at most 32 bits, so the conversion to 64 bits below cannot overflow.
    // The check of each character also keeps out blanks, signs and a "0x" prefix, which the
    // conversion itself would let through.
    bool ok = !seed.isEmpty() && seed.size() <= 8;
    for (char c : seed)
        ok = ok && ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'));
    if (!ok) {
        FLZQJMode = lcmRR;
        AddToDebug(QStringLiteral("Błąd konwersji hasła - Zmiana trybu na odczyt rejestrowy."));
        return TServiceConf::ReadAnswer();
    }
    const quint64 value = seed.toULongLong(nullptr, 16);
    // The addend passes through qint64 so that a negative one keeps its sign when widened and
    // lowers the unsigned sum: seed "1F" is 31, and with an addend of -1 the remainder is taken of
    // 30.
    const quint64 answer = (value + quint64(qint64(TServiceConf::HandshakeAddend()))) %
                           quint64(TServiceConf::HandshakeModulus());
    // The answer has at least four digits: 43 becomes "002B". A longer one keeps all its digits,
    // because rightJustified does not cut here.
    return QByteArray::number(answer, 16).toUpper().rightJustified(4, '0');
}

// Called by stWaitForP0 when a static password is needed and none is set. The state stays
// ms_WaitForP0, and m_passwordAsked keeps that step from counting looks while the box is open; the
// posted function then sends the password and moves the machine on.
void Passwords::AskMeterPassword()
{
    // The dialog opens after this step, never inside it; the step waits for its answer.
    m_passwordAsked = true;
    platform::post(context(), [this] {
        QString typed;
        const bool given =
            platform::dialogs().input(QStringLiteral("Hasło dostępu do licznika"), QString(), typed, true);
        // At most ten characters are taken. They are handed to the owner before the check below,
        // so a password typed too late is still stored although it is not sent. After a cancel
        // FPassword stays as it was.
        if (given)
            owner()->setPassword(typed.left(10).toLatin1());
        if (!m_passwordAsked || MachineState != ms_WaitForP0) {
            // The session went on without the password (it ended while the box was open).
            AddToDebug(given
                           ? QStringLiteral("Hasło dostępu do licznika podano po zakończeniu oczekiwania na "
                                            "nie: nie wysłano go")
                           : QStringLiteral("Pytanie o hasło dostępu do licznika anulowano po zakończeniu "
                                            "oczekiwania na nie"));
            return;
        }
        m_passwordAsked = false;
        GotNAK = false;
        sendPassword("P1(" + FPassword + ")");
        // The tries of the new wait start from zero, and the timer must start here too: the box
        // may have been open longer than the whole acceptance time-out.
        ActualP1 = ActualP0 = 0;
        Timer = platform::tickCount();
        MachineState = ms_WaitForAcceptStaticPass;
    });
}

// Clears the old answer first, then keeps the command, then sends it. The acceptance steps rely on
// LastCommand twice: to tell which command an ACK belongs to and to send the same text again after
// a time-out.
void Passwords::sendPassword(const QByteArray &command)
{
    // What the meter answered before (its seed with its block check) is no answer to this.
    ClearAnswerFlags();
    LastCommand = command;
    sendCommandText(command);
}

// Waits for the password request and answers it according to the meter's kind, its seed and the
// readout mode. Each look raises ActualP0; a look without a request restarts the timer, and too
// many of them end in a new connection or an error.
void Passwords::stWaitForP0()
{
    const QString tag = stateTag();
    if (m_passwordAsked)
        return;
    // The request is looked for shortly after the acknowledgement, then at the meter's own
    // interval 20 times; one that comes in between is taken at once.
    const qint64 lookMs = ActualP0 == 0 || GotP0 || GotDamagedP0 ? timeouts::kPasswordRequestLook
                          : IsLZQM                               ? timeouts::kPasswordRequestRelookLzqm
                                                                 : timeouts::kPasswordRequestRelook;
    // A set breaking makes the look happen at once, without waiting for the interval to pass.
    const bool goFurther = platform::tickCount() - Timer >= lookMs || breaking;
    if (!goFurther) {
        wakeAt(Timer + lookMs);
        return;
    }
    ++ActualP0;
    const bool makers = isMakersCode(typek);
    // The count is raised before this test, so looks 1 to 20 are worked through and the 21st gives
    // up.
    if (ActualP0 > 20) {
        if (platform::tickCount() - Timer > timeouts::kSlowLinkPasswordRequest && (FWithGPRS || FWithRadio)) {
            statusLine(QStringLiteral("Autoponowienie"), tag);
            GotAnswer = false;
            Counter = 1;
            self().ReadByModem();
            return;
        }
        statusLine(QStringLiteral("Brak P0 z licznika"), tag);
        MachineState = ms_Disconnect;
        applyLinkKeepingRule();
        // The counter goes 0, 1, 2, 3: the first three failures start the connection again, the
        // next one reports the error and sets it back to 0. A request that arrives also clears it
        // below.
        if (CommandCounter >= 3) {
            CommandCounter = 0;
            reportError(makers ? leNoPasswordReq : leNoP0, tag);
        } else {
            ++CommandCounter;
            if (FModemTransmission) {
                self().ReadByModem();
                statusLine(QStringLiteral("Ponowienie brak P0(1)"), tag);
            } else {
                // InitClear comes before the new state is set; ms_Connect then replaces the
                // ms_Disconnect set above, so the retry starts from the connection.
                InitClear();
                MachineState = ms_Connect;
                statusLine(QStringLiteral("Ponowienie brak P0(2)"), tag);
            }
        }
        return;
    }
    if (GotDamagedP0) {
        // A damaged password request is asked for again with a NAK; the steps still count.
        statusLine(QStringLiteral("Błąd CRC P0 - NAK"), tag);
        ClearAnswerFlags();
        COMPutString(WrapTransparent(QByteArray(1, NAK)));
    }
    if (!GotP0) {
        // The interval is measured from this look. With the old start time it would count as
        // already over, and the twenty looks would be used up in quick succession.
        Timer = platform::tickCount();
        return;
    }
    GotP0 = false;
    CommandCounter = 0;
    Timer = platform::tickCount();
    const TLZQJMode m = FLZQJMode;
    // The seed equal to the configured static one means that the meter wants a static password
    // (P1); with another seed a dynamic answer (P2) is sent.
    const bool staticSeed = KMOPass == TServiceConf::StaticSeed();
    if (makers) {
        // Reading needs no password of the user: an empty P1 or the configured read answer is
        // sent, and nothing is calculated from the seed.
        if (m == lcmRR || m == lcm24 || isObisTableMode(m) || m == lcmLegalProfile) {
            sendPassword(staticSeed ? QByteArray("P1()") : "P2(" + TServiceConf::ReadAnswer() + ")");
        } else if (m == lcmRRW || m == lcmS) {
            if (staticSeed) {
                // GotP0 is already cleared at this point, so the request is not answered a second
                // time; the rest of the log-on is left to the dialog's function.
                if (FPassword.isEmpty()) {
                    AskMeterPassword();
                    return;
                }
                GotNAK = false;
                sendPassword("P1(" + FPassword + ")");
            } else {
                const QByteArray answer = CalcDynamicPassword(KMOPass);
                // The same calculation is applied a second time, with the first answer as its
                // seed.
                PassToU = CalcDynamicPassword(answer);
                sendPassword("P2(" + answer + ")");
            }
        }
        // The command just sent picks the step that waits for its acceptance; the counter of that
        // step's tries starts from zero.
        if (LastCommand.contains("P2")) {
            ActualP0 = ActualP2 = 0;
            MachineState = ms_WaitForAcceptDynamicPass;
        } else if (LastCommand.contains("P1")) {
            ActualP1 = ActualP0 = 0;
            MachineState = ms_WaitForAcceptStaticPass;
        }
    } else if (ABB || EMHXC || APA) {
        GotNAK = false;
        // A password of blanks only counts as not set, and one that is set is sent without the
        // blanks around it.
        const bool blank = FPassword.trimmed().isEmpty();
        const QByteArray password = blank ? TServiceConf::ForeignPassword() : FPassword.trimmed();
        if ((EMHXC || APA) && blank) {
            // Nothing is sent in this case. The P1 text and the ACK set by hand are just what
            // stWaitForAcceptStaticPass checks, so that step goes straight on to ask for the meter
            // number.
            LastCommand = "P1(" + password + ")";
            GotACK = true; // these meters take no password when none is set
        } else {
            sendPassword("P1(" + password + ")");
        }
        ActualP1 = ActualP0 = 0;
        Timer = platform::tickCount();
        MachineState = ms_WaitForAcceptStaticPass;
    } else if (!hasTrait(families::LzmModel)) {
        // A meter without ZMD and MRV_OBIS is reported as connected right away; the others wait
        // for the meter number first, which for ZMD is asked for here.
        if (!ZMD && !MRV_OBIS) {
            reportConnected(tag, QStringLiteral("Connected2"));
        } else {
            ActualVDEWNumber = 0;
            if (ZMD) {
                SBuffer.clear();
                GotVDEWNumber = false;
                sendPassword("R2D110()");
            }
            Timer = platform::tickCount();
            MachineState = ms_WaitForMeterNumber;
        }
    } else if (vLZM != 0) {
        reportConnected(tag, QStringLiteral("Connected3"));
    }
    if (!makers && !EMHXC && !ZMD && !ABB && !APA) {
        if (m == lcmRRW || m == lcmS) {
            if (VDEW)
                toIdle(QStringLiteral("IdleStart 10"));
            else
                MachineState = hasTrait(families::LzmModel) ? ms_SendTestCommand : ms_SendSetena;
        } else if (m == lcmRR) {
            if (hasTrait(families::LzmModel))
                MachineState = ms_SendTestCommand;
            else
                toIdle(QStringLiteral("IdleStart 9"));
        } else if (m == lcm24) {
            Timer = platform::tickCount();
            MachineState = ms_sendQuestionLZQM;
        }
    }
    Timer = platform::tickCount();
}

void Passwords::stWaitForAcceptDynamicPass()
{
    const QString tag = stateTag();
    // The functions in w hold tag by reference, so w must not be kept beyond this step.
    const AnswerWait w{.timeout = timeouts::kDynamicPasswordAccept,
                       .settle = timeouts::kDynamicPasswordSettle,
                       .limit = kDynamicPasswordTries,
                       .askAgain = [&] { sendPassword(LastCommand); },
                       .giveUp = [&] { endWithError(lePasswordRejected, tag); }};
    // An ACK counts only while the last command is a P2.
    const bool accepted = LastCommand.contains("P2(") && GotACK;
    if (awaitAnswer(accepted ? Heard::Answer : Heard::Nothing, w, ActualP2) == WaitResult::Answered) {
        if (!MRV_OBIS)
            reportConnected(tag, QStringLiteral("Connected13"));
        // Tested before MRV_OBIS, so the registry table comes first when both apply.
        if (StaryKMO && !trybkmoa.isEmpty()) {
            Timer = platform::tickCount();
            MachineState = ms_PrepareRegistryTable;
        } else if (MRV_OBIS) {
            SBuffer.clear();
            ActualVDEWNumber = 1;
            sendPassword("R1L()");
            Timer = platform::tickCount();
            MachineState = ms_WaitForMeterNumber;
        } else {
            if (!StaryKMO)
                AddToDebug(QStringLiteral("."));
            Timer = platform::tickCount();
            if (FLZQJMode == lcm24)
                MachineState = ms_sendQuestionKMO;
            else
                toIdle(StaryKMO ? QStringLiteral("IdleStart 19") : QStringLiteral("IdleStart 20"));
        }
    }
}

void Passwords::stWaitForAcceptStaticPass()
{
    const QString tag = stateTag();
    // A refusal (NAK) ends the tries at once: the same password is refused again.
    const AnswerWait w{.timeout = timeouts::kStaticPasswordAccept,
                       .settle = FWithGPRS || FWithRadio ? timeouts::kStaticPasswordSettleSlow
                                                         : timeouts::kStaticPasswordSettle,
                       .limit = kStaticPasswordTries,
                       .askAgain =
                           [&] {
                               sendPassword(LastCommand);
                               // A refusal of the earlier try must not end the one just sent.
                               GotNAK = false;
                           },
                       .giveUp = [&] { endWithError(leSPasswordRejected, tag); }};
    // The order matters when both flags are set: an ACK to P1 wins over a NAK.
    const Heard heard = LastCommand.contains("P1(") && GotACK ? Heard::Answer
                        : GotNAK                              ? Heard::Refusal
                                                              : Heard::Nothing;
    if (awaitAnswer(heard, w, ActualP1) == WaitResult::Answered) {
        // Meters whose number is asked for in the log-on are not reported as connected here.
        if (!MRV_OBIS && !ABB && !EMHXC && !ZMD && !APA)
            reportConnected(tag, QStringLiteral("Connected14"));
        // Clears the old text and the flag before asking, so that only the answer to this question
        // can supply the number.
        auto askNumber = [&](const QByteArray &question) {
            SBuffer.clear();
            GotVDEWNumber = false;
            // The question is what a missing number asks again.
            sendPassword(question);
            Timer = platform::tickCount();
            MachineState = ms_WaitForMeterNumber;
        };
        if (StaryKMO && !trybkmoa.isEmpty()) {
            MachineState = ms_PrepareRegistryTable;
        } else if (MRV_OBIS) {
            ActualVDEWNumber = 1;
            askNumber("R1L()");
        } else if (ABB || EMHXC) {
            ActualVDEWNumber = 0;
            askNumber("R5C.1.0()");
        } else if (APA) {
            ActualVDEWNumber = 0;
            askNumber("R10.0.0()");
        } else {
            Timer = platform::tickCount();
            if (!StaryKMO && FLZQJMode == lcm24)
                MachineState = ms_sendQuestionKMO;
            else
                toIdle(StaryKMO ? QStringLiteral("IdleStart 21") : QStringLiteral("IdleStart 22"));
        }
    }
}

// Used for the first sending and for each repeat. LastCommand is set after sendPassword, which
// stores the full "E2_SETENA(1)"; the acceptance step compares with the short "SETENA(1)" exactly,
// so the other order would leave the ACK unrecognised.
void Passwords::askSetena()
{
    sendPassword("E2_SETENA(1)");
    LastCommand = "SETENA(1)";
    FirstOffSetena = true;
}

void Passwords::stSendSetena()
{
    // The tries are cleared only here. Repeats go through askSetena and not through this step,
    // otherwise the limit would not be reached.
    ActualSETENA = 0;
    askSetena();
    Timer = platform::tickCount();
    MachineState = ms_WaitForAcceptSetena;
}

void Passwords::stWaitForAcceptSetena()
{
    const QString tag = stateTag();
    const AnswerWait w{.timeout = timeouts::kSetenaAccept,
                       .limit = kSetenaTries,
                       .askAgain = [&] { askSetena(); },
                       .giveUp =
                           [&] {
                               statusLine(QStringLiteral("Zbyt wiele prób wysłania S"), tag);
                               MachineState = ms_Disconnect;
                               applyLinkKeepingRule();
                               reportError(leTooManyTries, tag);
                               reportError(leDisconnect, tag);
                           }};
    // The time-out is looked at before the acknowledgement: one looked at late counts as none.
    const bool late = platform::tickCount() - Timer > w.timeout;
    const bool accepted = GotACK && LastCommand == "SETENA(1)" && (FLZQJMode == lcmRRW || FLZQJMode == lcmS);
    // A NAK or a late look asks again even if an ACK is there as well, and an ACK outside lcmRRW
    // and lcmS is not taken as an answer.
    const Heard heard = GotNAK || late ? Heard::AskAgain : accepted ? Heard::Answer : Heard::Nothing;
    if (awaitAnswer(heard, w, ActualSETENA) == WaitResult::Answered)
        toIdle(QStringLiteral("IdleStart 11"));
}

// Leaves programming mode without waiting for an answer: the command goes out directly, the
// command list is emptied and the next state is already the disconnection.
void Passwords::stSendSetenaOff()
{
    sendCommandText("E2_SETENA(0)");
    LastCommand = "SETENA(0)";
    FirstOffSetena = false;
    FCommandList.clear();
    Timer = platform::tickCount();
    MachineState = ms_Disconnect;
}

} // namespace meter
