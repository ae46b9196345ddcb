#pragma once

// The profile, user-table and legal-profile readouts of the maker's OBIS meters.

#include "meter/session/lzqj_profile.h"

namespace meter {

class ObisProfile : public virtual ProfileSteps
{
    friend struct SessionStates;

private:
    void stSendQuestionOBIS();
    void stWaitForAcceptQuestionOBIS();
    // The answers of the OBIS readout: the clock and period (true when unreadable), a day of a
    // profile, the final information; and the state that follows an answer.
    bool obisTakeClock(const QByteArray &answer, const QString &tag);
    void obisTakeDay(const QByteArray &received);
    void obisTakeFinalInfo(const QByteArray &answer);
    TLZQJState obisNextAfterAnswer(const QString &tag);
    TLZQJState obisDayDone(bool quality);
    QByteArray obisDayQuestion(const QByteArray &code) const;
    void stGetMRVOBISBlock();
    void stGetMRVOBISQualityBlock();
    void stGetFinalInfoOBIS();
    void stGetUserTableOBIS();
    void stWaitForUserTableOBIS();
    void stGetLegalProfile();
    void stWaitForLegalProfile();
};

} // namespace meter
