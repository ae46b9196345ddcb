/*
 * Chooses the profile readout from the identification marks and the family row, where a model
 * without a row counts as having a profile and no daily cycles.
 */
#include "meter/profile_readout.h"

#include "meter/meter_identity.h"

namespace meter::families {

ProfileReadout profileReadoutOf(const LzqjFields &f)
{
    if (f.MRV_OBIS)
        return ProfileReadout::Obis;
    const MeterFamily *family = familyOf(f.typek);
    if (family && family->profile == ProfileReadout::Lzqm)
        return ProfileReadout::Lzqm;
    return f.ABB || f.ZMD || f.EMHXC || f.APA ? ProfileReadout::ClockFirst : ProfileReadout::Kmo;
}

bool withoutProfile(const LzqjFields &f)
{
    const MeterFamily *family = familyOf(f.typek);
    return family && family->noProfile.holds(GetMRVSoft(f));
}

bool obisProfileInDailyCycles(const LzqjFields &f)
{
    const MeterFamily *family = familyOf(f.typek);
    // A negative dailyCyclesFrom means no daily cycles; without that test any firmware number from
    // 0 up would pass.
    return family && family->dailyCyclesFrom >= 0 && GetMRVSoft(f) >= family->dailyCyclesFrom;
}

} // namespace meter::families
