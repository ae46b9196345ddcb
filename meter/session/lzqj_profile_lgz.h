#pragma once

// The daily profile of /LGZ-family and other foreign OBIS meters.

#include "meter/session/lzqj_profile.h"

namespace meter {

class LgzProfile : public virtual ProfileSteps
{
    friend struct SessionStates;

private:
    // The wait for the time and date registers of foreign meters.
    AnswerWait clockWait(const QString &tag);
    void stGetZMDTime();
    void stGetZMDDate();
    void stGetZMDBlock();
    void stWaitForDobowyZMD();
    void finishZMDProfile();

    // The first block of the day is asked for.
    bool FirstBlock = false;
};

} // namespace meter
