#pragma once

// The profile readout of the maker's meters with the older numbering.

#include "meter/session/lzqj_profile.h"

namespace meter {

class KmoProfile : public virtual ProfileSteps
{
    friend struct SessionStates;

private:
    void stSendQuestionKMO();
    void stWaitForAcceptQuestionKMO();
    // The answers of the older numbering's readout: the meter's clock, the configuration
    // (clock, period, ring size); and the state that follows an answer, with the pause before it.
    profile::Stamp kmoMeterTime(const QByteArray &received);
    void kmoTakeConfiguration(const QByteArray &received, const QByteArray &answer, const QString &tag);
    TLZQJState kmoNextAfterAnswer(const QString &tag, int *delay);
    void stSearchIndexKMO();
    void stCheckTimeKMO();
    void stGetKMOBlock();
    void stRecalcIndex();
    void stGetFinalInfoKMO();
    void finishKMOBlocks();
};

} // namespace meter
