/*
 * Answers the questions the session rules ask about model codes and readout modes, and holds the
 * table of sign-on behaviour per meter type. The model-code tests look up one trait in the family
 * rows. The mode tests use a list or a range of TLZQJMode, and the ranges depend on the order in
 * which that enum declares its values, so a value added inside a range joins the group without any
 * change here.
 */
#include "meter/meter_kinds.h"

#include "meter/families/meter_families.h"

#include <algorithm>
#include <initializer_list>

namespace meter {

namespace {

bool among(TLZQJMode m, std::initializer_list<TLZQJMode> modes)
{
    return std::find(modes.begin(), modes.end(), m) != modes.end();
}

} // namespace

bool containsAny(const QByteArray &text, std::initializer_list<const char *> texts)
{
    return std::any_of(texts.begin(), texts.end(), [&](const char *t) { return text.contains(t); });
}

bool startsWithAny(const QByteArray &text, std::initializer_list<const char *> texts)
{
    return std::any_of(texts.begin(), texts.end(), [&](const char *t) { return text.startsWith(t); });
}

bool isMakersCode(const QByteArray &typek)
{
    return families::familyHas(typek, families::MakersCode);
}

bool isNoBccCode(const QByteArray &typek)
{
    return families::familyHas(typek, families::NoBlockCheck);
}

bool isOwnSpeedCode(const QByteArray &typek)
{
    return families::familyHas(typek, families::OwnSpeed);
}

bool isZmdFamilyCode(const QByteArray &typek)
{
    return families::familyHas(typek, families::DailyAfterTable);
}

namespace {

using Wake = MeterTypeRow::WakeUp;
using Break = MeterTypeRow::Break;
constexpr MeterTypeRow kMeterTypes[] = {
    {mtMRV, false, true, Break::Makers, Wake::FF, "/A", "\r\n", false},
    {mtEMH, false, false, Break::WithData, Wake::FF, "/A", "!\r\n", false},
    {mtLGZ, true, false, Break::None, Wake::None, "/?", "!\r\n", true},
    {mtMRVOBIS, false, true, Break::Makers, Wake::Nul, "/?", "!\r\n", true},
    {mtABB, true, false, Break::None, Wake::None, "/?", "!\r\n", true},
    {mtAPA, true, false, Break::None, Wake::None, "/?", "!\r\n", true},
};

} // namespace

const MeterTypeRow &meterTypeRow(TLZQJLT type)
{
    for (const MeterTypeRow &row : kMeterTypes)
        if (row.type == type)
            return row;
    // A type without a row gets the first one, so the mtMRV row must stay at the top.
    return kMeterTypes[0];
}

bool isRegisterMode(TLZQJMode m)
{
    return among(m, {lcmRRW, lcmRR, lcmS, lcm24, lcmLegalProfile});
}

bool isObisTableMode(TLZQJMode m)
{
    return among(m, {lcmTabU1OBIS, lcmTabU2OBIS, lcmTabSOBIS});
}

bool isInteractiveMode(TLZQJMode m)
{
    return among(m, {lcmRRW, lcmRR, lcmS});
}

bool isTableMode(TLZQJMode m)
{
    return (m >= lcmFR && m <= lcm05CFR) || (m >= lcmTabU1 && m <= lcmLog) || m == lcmSimpleIEC ||
           m == lcmOnlineLGZ;
}

bool isAdapterTableMode(TLZQJMode m)
{
    return among(m, {lcmNDaProfile, lcmNDa24, lcmNDaFR});
}

bool isProgrammingMode(TLZQJMode m)
{
    // These are the modes of isRegisterMode and isObisTableMode together, written out in full, so
    // a mode added to either does not appear here by itself.
    return among(m, {lcmRRW, lcmRR, lcmS, lcm24, lcmTabU1OBIS, lcmTabU2OBIS, lcmTabSOBIS, lcmLegalProfile});
}

bool isReadoutMode(TLZQJMode m)
{
    // The same as isTableMode but without lcmSimpleIEC.
    return (m >= lcmFR && m <= lcm05CFR) || (m >= lcmTabU1 && m <= lcmLog) || m == lcmOnlineLGZ;
}

bool isPartialBufferMode(TLZQJMode m)
{
    // The second range stops at lcmCTabS, so lcmLog is left out here, unlike in isReadoutMode.
    return (m >= lcmFR && m <= lcm05CFR) || (m >= lcmTabU1 && m <= lcmCTabS) || isObisTableMode(m) ||
           m == lcmOnlineLGZ;
}

bool isPlainTableMode(TLZQJMode m)
{
    return (m >= lcmFR && m <= lcm05CFR) || (m >= lcmTabU1 && m <= lcmLog);
}

} // namespace meter
