#pragma once

// The passwords and the programming mode: the seed, the dynamic and the static password, SETENA.

#include "meter/session/session_link.h"

namespace meter {

class Passwords : public virtual SessionLink
{
    friend struct SessionStates;

private:
    void AskMeterPassword();
    void stWaitForP0();
    void stWaitForAcceptDynamicPass();
    void stWaitForAcceptStaticPass();
    void stSendSetena();
    void stWaitForAcceptSetena();
    void stSendSetenaOff();
    QByteArray CalcDynamicPassword(const QByteArray &seed);
    void sendPassword(const QByteArray &command);
    void askSetena();

    // The tries of the passwords and of SETENA.
    quint8 ActualP1 = 0, ActualP2 = 0, ActualSETENA = 0;
};

} // namespace meter
