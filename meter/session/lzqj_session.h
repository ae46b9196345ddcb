#pragma once

// The start and the end of a session: the start operations, the start state with the opening of
// the link, the TCP link to a transparent module, the delay state and the session's end.

#include "meter/session/session_link.h"

namespace meter {

class SessionStartEnd : public virtual SessionLink
{
    friend struct SessionStates;

public:
    // Starts a session: opens the port or the TCP connection, signs on.
    void Connect();
    // Signs on over a port its caller has open (and keeps: it is never freed here). The port's
    // received bytes come to this session until releasePort() or the next session.
    void TestConnect(platform::Port *Port, QObject *AOwner = nullptr);
    // Ends the session and the link.
    void Disconnect();
    // Ends the meter dialogue and keeps the link.
    void DisconnectFromMeter();
    // Starts the meter dialogue over a link that is up (the answer to `OnModemConnect`).
    void ReadByModem();

private:
    void stInit();
    // The rest of the start once the link is open (and the IrDA head looked for).
    void initLinkOpen(bool tcp, bool headFound);
    void stWaitForETHConnection();
    void stWaitForStabilization();
    void stConnectByETH();
    void stConnectByETHPacket();
    void stConnectByETHStep2();
    void stDelay();
    void stDisconnect();
    void stSendDisconnect();
    void stDone();
    void idleReturn(bool fromSendDisconnect);

    // Where the session's end is: the steps of ms_Disconnect.
    DisconnectStep DisconnectState = DisconnectStep::None;
};

} // namespace meter
