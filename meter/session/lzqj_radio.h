#pragma once

// The link through an Elester radio modem: its registration and the data frames.

#include "meter/session/session_link.h"

namespace meter {

class RadioLink : public virtual SessionLink
{
    friend struct SessionStates;

private:
    void sendRadioFrame(const QByteArray &frame) override;
    // The radio modem confirmed a registration frame: the next one, or the link is up.
    void radioFrameRegistered(int frame) override;
    void sendRegisterFrame(int frame);
    void stRegElesterFrame(int frame);
    void stWaitForRegFrame(int frame);
    void stConnectByElester();
    // The states that share a step with a parameter, as the table names them.
    template <int Frame> void stRegElesterFrameNo() { stRegElesterFrame(Frame); }
    template <int Frame> void stWaitForRegFrameNo() { stWaitForRegFrame(Frame); }
};

} // namespace meter
