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
