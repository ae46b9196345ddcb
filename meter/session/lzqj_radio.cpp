// The radio link: registration with the Elester radio modem (states 57 to 63) and the frames
// that carry everything sent on that link.
#include "meter/lzqj.h"
#include "meter/session/session.h"

#include "meter/lzqj_errors.h"

namespace meter {

namespace {

// A registration frame goes out again this many times before the registration fails.
constexpr int kRegistrationRetries = 3;

} // namespace

void RadioLink::sendRadioFrame(const QByteArray &frame)
{
    writeBytes(frame);
}

void RadioLink::sendRegisterFrame(int frame)
{
    if (FElesterObj.MakeRegisterFrame(quint8(frame + 2)))
        writeBytes(FElesterObj.frameBytes());
}

void RadioLink::stRegElesterFrame(int frame)
{
    if (breaking)
        return;
    const QString tag = stateTag();
    Timer = platform::tickCount();
    CommandCounter = 0;
    statusLine(QStringLiteral("Rejestracja ramki nr %1").arg(frame), tag);
    sendRegisterFrame(frame);
    MachineState = waitForRegFrameState(frame);
}

void RadioLink::stWaitForRegFrame(int frame)
{
    if (breaking)
        return;
    const QString tag = stateTag();
    // The modem's answer moves the session on from the receive side (to the next frame's
    // state): here a frame is only registered again on every time-out, a few times.
    const AnswerWait w{
        .timeout = timeouts::kRadioRegistration,
        .limit = kRegistrationRetries,
        .askAgain =
            [&] {
                statusLine(frame == 2 ? QStringLiteral("Wait ponowienie rejestracji  ramki nr 2")
                                      : QStringLiteral("Wait ponowienie rejestracji ramki nr %1").arg(frame),
                           tag);
                sendRegisterFrame(frame);
            },
        .giveUp =
            [&] {
                statusLine(QStringLiteral("Błąd rejestracji ramki"), tag);
                reportError(leRegisterFrameError, tag);
                breaking = true;
            }};
    awaitAnswer(Heard::Nothing, w, CommandCounter);
}

void RadioLink::stConnectByElester()
{
    if (breaking)
        return;
    const QString tag = stateTag();
    Timer = platform::tickCount();
    statusLine(QStringLiteral("Elester Connection Established"), tag);
    toIdle(QStringLiteral("IdleStart 30"));
    statusLine(QStringLiteral("Good Elester Connection Established"), tag);
    fireNotify(owner()->OnModemConnect);
    ModemConnected = true;
    statusLine(QStringLiteral("ModemConnected=True"), tag);
    ConnectionDangerState = false;
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
}

void RadioLink::radioFrameRegistered(int frame)
{
    MachineState = frame < 3 ? regElesterFrameState(frame + 1) : ms_ConnectByElester;
}

} // namespace meter
