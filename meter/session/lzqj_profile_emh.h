#pragma once

// The profile readouts of EMH meters, LZQJ and LZQM.

#include "meter/session/lzqj_profile.h"

namespace meter {

class EmhProfile : public virtual ProfileSteps
{
    friend struct SessionStates;

private:
    void stSendQuestionLZQM();
    void stWaitForAcceptQuestionLZQJ();
    void stGetLZQJBlock();
    void stWaitForDobowyLZQJ();
    void stWaitForAcceptQuestionLZQM();
    // The end of that step, once an answer (or the clock's estimate) has been taken.
    void lzqmAnswerTaken(const QString &tag, const QByteArray &received, const QByteArray &answer,
                         bool unreadable);
    void stCheckTimeLZQM();
    void stGetLZQMBlock();
};

} // namespace meter
