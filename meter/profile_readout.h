#pragma once

// Which load-profile readout a connected meter takes, from its family row and the marks its
// identification set.

#include "meter/families/meter_families.h"
#include "meter/lzqj_fields.h"

namespace meter::families {

// OBIS by the firmware (`MRV_OBIS`), else the family row's EMH readout, else clock first when
// the identification found another maker's mark (/LGZ, /ABB, EMH XC, APA), else the maker's
// older numbering.
ProfileReadout profileReadoutOf(const LzqjFields &f);
// Whether the meter's firmware has no load profile (the row's `noProfile`).
bool withoutProfile(const LzqjFields &f);
// Whether the meter's firmware reads its OBIS profile in daily cycles (the row's
// `dailyCyclesFrom`).
bool obisProfileInDailyCycles(const LzqjFields &f);

} // namespace meter::families
