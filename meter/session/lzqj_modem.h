#pragma once

// Links in stages: the IrDA head, the modem, the log-on to the unit WQT and to the adapter NDa.

#include "meter/session/session_link.h"

namespace meter {

class LinkStages : public virtual SessionLink
{
    friend struct SessionStates;

public:
    // Looks for the IrDA head on the port (waiting inside the step), then runs then.
    void detectIrdaHead(std::function<void(bool found)> then);

private:
    void linkUp(const QString &tag, int idleNumber);
    void linkFailed(int code, const QString &status, const QString &tag);
    // A wait inside the modem initialisation: then runs once "OK" came or ms have passed.
    void modemWait(qint64 ms, std::function<void()> then);
    // Sends a command to the modem and waits for its "OK" at most ms.
    void modemCommand(const QByteArray &command, qint64 ms, std::function<void()> then);
    // The end of the initialisation: the dial, or the sequence again, or the modem is dead.
    void dialModem(const QString &tag);
    void stInitModem();
    void stConnectByModem();
    // The log-on to the unit WQT or to the adapter NDa: the device's flags and texts.
    struct Logon;
    Logon logonTo(bool wqt);
    void awaitLogonGreeting(const Logon &l, const QString &tag);
    void awaitLogonPassword(const Logon &l, const QString &tag);
    void sendWQTPassword();
    void stWaitForWQT();
    void stWaitForWQTLogging();
    void sendNDaPassword();
    void stWaitForNDa();
    void stWaitForNDaLogging();

    // The number names "CENTRALA": the technician dials by hand.
    bool FWithHandyModem = false;
};

} // namespace meter
