#pragma once

// The test command and the LZM probes, the meter number and the register tables.

#include "meter/session/session_link.h"

namespace meter {

class RegisterSteps : public virtual SessionLink
{
    friend struct SessionStates;

private:
    void stSendTestCommand();
    void stWaitForAcceptTestCommand();
    // The probe's answer, looked at when its time is over.
    void lzmProbeAnswered();
    void stWaitForMeterNumber();
    void stPrepareRegistryTable();
    void stWaitForRegistryTable();
    void stWaitForDataLZMWBCC();
    void FinishKMOReadout();
};

} // namespace meter
