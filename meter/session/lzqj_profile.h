#pragma once

// What the load-profile, user-table and legal-profile readouts share: the plan, taking an
// answer, the wait for the command loop's answer, the delivery and the progress.

#include "meter/session/session_link.h"

namespace meter {

class ProfileSteps : public virtual SessionLink
{
    friend struct SessionStates;

public:
    // Starts a load-profile readout on a session that is signed on.
    void ReadProfile(int CycBack, QDate DFrom, QDate DTo);

    // The wait for the answer to a question of the command loop in a readout (the time-out runs
    // again from each byte received): true once it is over, asked again or given up (no answer,
    // the error named errorName). stars frames the line on a missing answer in the debug log.
    bool commandAnswerTimedOut(const QString &tag, Heard heard = Heard::Nothing,
                               const QString &errorName = QString(), bool stars = false);
    void sendZMDTimeQuestion();

protected:
    void beginProfilePlan();
    enum class Intake { None, Good, Bad };
    Intake profileIntake(const QString &tag, int stars, QByteArray *received, QByteArray *answer);
    void deliverProfile(const QByteArray &body);
    void reportProgress(int progress, int limit);
    // Whether this meter's OBIS profile is read in daily cycles (a rule of its family).
    bool profileInDailyCycles() const;
    void advanceActualDate();
    bool actualDateAtEnd() const;
};

} // namespace meter
