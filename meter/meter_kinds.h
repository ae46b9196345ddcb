#pragma once

// Groups of model codes and of readout modes that the session rules test.

#include "meter/lzqj_types.h"

#include <QByteArray>

#include <initializer_list>

namespace meter {

// Whether the text contains (begins with) any of the given texts.
bool containsAny(const QByteArray &text, std::initializer_list<const char *> texts);
bool startsWithAny(const QByteArray &text, std::initializer_list<const char *> texts);

// Groups of model codes, looked up in the family rows (meter/families/meter_families.h).
// The maker's model codes (`MakersCode`).
bool isMakersCode(const QByteArray &typek);
// The maker's codes whose register reads go without a block check (`NoBlockCheck`).
bool isNoBccCode(const QByteArray &typek);
// The maker's codes that keep their own speed character (`OwnSpeed`).
bool isOwnSpeedCode(const QByteArray &typek);
// The /LGZ-family and other foreign models whose table readout is followed by a daily profile
// (`DailyAfterTable`).
bool isZmdFamilyCode(const QByteArray &typek);

// What the sign-on does by the family of meter the component addresses (`MeterType`): one row
// per value of `TLZQJLT`.
struct MeterTypeRow
{
    // The wake-up character sent before the addressed call: none, FF, or NUL (the maker's OBIS
    // meters, whose timing depends on the bus address).
    enum class WakeUp { None, FF, Nul };

    TLZQJLT type;
    // Another maker's meter addressed by the sign-on request itself ("/?" + address + "!").
    bool foreign;
    // The maker's addressing: the addressed read call of the simple IEC mode, the break "B0",
    // the bus address 005 that gets no break.
    bool makers;
    // Before the second addressed call: none, the maker's break or the break with data.
    enum class Break { None, Makers, WithData } breakBeforeSecondCall;
    WakeUp wakeUp;
    // The addressed call: start + address + end.
    const char *callStart;
    const char *callEnd;
    // On a bus the call is the sign-on request: its answer is the identification message.
    bool busCallIsSignOn;
};
const MeterTypeRow &meterTypeRow(TLZQJLT type);

// Modes that the receive parser treats as register modes: RRW, RR, S, 24, LegalProfile.
bool isRegisterMode(TLZQJMode m);
// TabU1OBIS, TabU2OBIS, TabSOBIS.
bool isObisTableMode(TLZQJMode m);
// The interactive modes RRW, RR, S: back to idle after each answer.
bool isInteractiveMode(TLZQJMode m);
// Modes whose session ends with the first complete answer (FR .. Log, SimpleIEC, OnlineLGZ).
bool isTableMode(TLZQJMode m);
// NDaProfile, NDa24, NDaFR.
bool isAdapterTableMode(TLZQJMode m);
// Modes run in the meter's programming mode (password exchange): RRW, RR, S, 24, the OBIS table
// modes and LegalProfile.
bool isProgrammingMode(TLZQJMode m);
// Modes that read the table the acknowledgement selects (FR .. CTabS, Log, OnlineLGZ).
bool isReadoutMode(TLZQJMode m);
// Modes in which long answers are moved aside while they arrive.
bool isPartialBufferMode(TLZQJMode m);
// FR .. 05CFR and TabU1 .. Log: the modes of the readout without block check.
bool isPlainTableMode(TLZQJMode m);

} // namespace meter
