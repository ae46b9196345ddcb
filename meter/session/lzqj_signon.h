#pragma once

// The sign-on by IEC 62056-21: the wake-up, the optical and the addressed call, the meter's
// identification message, the speed change and the work-mode acceptance.

#include "meter/session/session_link.h"

namespace meter {

class SignOn : public virtual SessionLink
{
    friend struct SessionStates;

private:
    void stConnect();
    void stCheckForDebris();
    void stAddressCall();
    void stSendNulls();
    void stConnectAddress();
    void stConnectAddressStep1();
    void stConnectAddressStep2();
    void stWaitForConnectAddress();
    void stConnectPalkaZapalka();
    void stWaitForConnectPalkaZapalka();
    void stAcceptWorkMode();
    void stAcceptWorkModeStep1();
    void signOnFailed(const QString &tag);
};

} // namespace meter
