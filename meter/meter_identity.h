#pragma once

// What the meter's identification message says: its number, firmware, model code and the model
// flags derived from them.

#include "meter/iec_frames.h"
#include "meter/lzqj_fields.h"

#include <QByteArray>

namespace meter {

QByteArray GetMeterNumber(const LzqjFields &f);
QByteArray GetMeterSoftStr(const LzqjFields &f);
quint8 GetMeterSoftByte(const LzqjFields &f);
QByteArray GetMeterType(const LzqjFields &f);
// The maker's firmware as a number: "01.62" gives 162.
int GetMRVSoft(const LzqjFields &f);

// Sets `StaryKMO` and `MRVLatarka` from the version in the message.
void DetectKMOVersion(LzqjFields &f, const QByteArray &header);
// Sets `MRV_OBIS`, `IsYUT208` and `IsMeterOBIS`.
void SetIsMeterOBIS(LzqjFields &f, const QByteArray &header, const DebugSink &debug);
// The generation (0, 1, 2) of an xRU meter; sets `IsxRU2`, `IsxRU4`, `IsxRUWithQI`.
int GetxRUGeneration(LzqjFields &f, const QByteArray &header);
// Corrects `MeterType` from the form of the bus address.
void AdjustMeterType485(LzqjFields &f);
// The EMH model an identification names: behind an EMH XC or APA adapter (`xc`, `apa`) the LZQJ
// is "LZQJ-XC" or "EC9" and nothing else counts; otherwise LZQJ, LZQJ(s), LZQM or LZM (LZM for an
// EMH message that names none). Empty for none.
QByteArray emhModelOf(const QByteArray &header, bool xc, bool apa);
// The model code and flags of a meter identified inside an adapter answer.
void SetMeterTypek(LzqjFields &f, const DebugSink &debug);

// The text after the first "-" up to the next "-" (empty when there is none).
QByteArray betweenFirstDashes(const QByteArray &text);

} // namespace meter
