// The radio link: registration with the Elester radio modem (states 57 to 63) and the frames
// that carry everything sent on that link.
#include "meter/lzqj.h"

#include "meter/lzqj_errors.h"

namespace meter {

void TCustomLZQJ::sendRadioFrame(const QByteArray &frame)
{
    writeBytes(frame);
}

bool TCustomLZQJ::sendRadioData(const QByteArray &text)
{
    if (!FElesterObj.MakeDataFrame(eftData, FElesterObjectNo, text, 0)) {
        AddToDebug(QStringLiteral("Status: Ramka ELESTER za długa: %1 [WrapTransparent]").arg(text.size()));
        return false;
    }
    writeBytes(FElesterObj.frameBytes());
    return true;
}

void TCustomLZQJ::sendRegisterFrame(int frame)
{
    if (FElesterObj.MakeRegisterFrame(quint8(frame + 2)))
        writeBytes(FElesterObj.frameBytes());
}

void TCustomLZQJ::stRegElesterFrame(int frame)
{
    if (breaking)
        return;
    const QString tag = QStringLiteral("ms_RegElesterFrameNo%1").arg(frame);
    Timer = platform::tickCount();
    CommandCounter = 0;
    statusLine(QStringLiteral("Rejestracja ramki nr %1").arg(frame), tag);
    sendRegisterFrame(frame);
    MachineState = waitForRegFrameState(frame);
}

void TCustomLZQJ::stWaitForRegFrame(int frame)
{
    if (breaking)
        return;
    if (platform::tickCount() - Timer <= 1500) {
        wakeAt(Timer + 1500 + 1);
        return;
    }
    const QString tag = QStringLiteral("ms_WaitForRegFrameNo%1").arg(frame);
    if (CommandCounter >= 3) {
        statusLine(QStringLiteral("Błąd rejestracji ramki"), tag);
        reportError(leRegisterFrameError, tag);
        breaking = true;
        return;
    }
    ++CommandCounter;
    Timer = platform::tickCount();
    statusLine(frame == 2 ? QStringLiteral("Wait ponowienie rejestracji  ramki nr 2")
                          : QStringLiteral("Wait ponowienie rejestracji ramki nr %1").arg(frame),
               tag);
    sendRegisterFrame(frame);
}

void TCustomLZQJ::stConnectByElester()
{
    if (breaking)
        return;
    const QString tag = QStringLiteral("ms_ConnectByElester");
    Timer = platform::tickCount();
    statusLine(QStringLiteral("Elester Connection Established"), tag);
    toIdle(QStringLiteral("IdleStart 30"));
    statusLine(QStringLiteral("Good Elester Connection Established"), tag);
    fireNotify(OnModemConnect);
    ModemConnected = true;
    statusLine(QStringLiteral("ModemConnected=True"), tag);
    ConnectionDangerState = false;
    statusLine(QStringLiteral("ConnectionDangerState=False"), tag);
}

} // namespace meter
