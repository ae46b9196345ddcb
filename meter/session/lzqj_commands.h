#pragma once

// The command loop: the owner's commands and the steps' own sent one at a time, each answer
// taken, and the online readout that runs through it.

#include "meter/session/session_link.h"

namespace meter {

class CommandLoop : public virtual SessionLink
{
    friend struct SessionStates;

public:
    // Queues a command; always true.
    bool SendCommand(const QByteArray &S);
    void ReadOnline(quint32 co_online, quint32 co_stany);
    void DecodeOnline(const QByteArray &s);
    // Decodes the built-in EC9 sample readout as if a meter had sent it; sets `typek` to "EC9".
    void Test();
    void raiseSendTimeOut(bool allSteps);

    // The online readout's answers gathered so far.
    QByteArray OnlineBuffer;

private:
    void stIdle();
    void stSendCommandDelay();
    void stSendCommand();
    void stWaitForAcceptCommand();
    void stWaitForData();
    void handleDataAnswer();
    // Whether a whole answer block of the command loop answers a request other than the one out.
    bool answersAnotherRequest(const QByteArray &block);
};

} // namespace meter
