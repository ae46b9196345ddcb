#pragma once

// The M-Bus telegram decoder: one RSP_UD long frame, from its C field to its last user-data
// byte, into register lines. The fixed header gives the meter's kind, version, secondary address
// and manufacturer; the data records from index 15 on are decoded by the record table.
//
// A telegram is taken whole or not at all: when a record cannot be decoded (a key the table does
// not know, a key chain or value running past the end, a telegram shorter than its header)
// decoding stops there, nothing of the telegram is kept, and the caller treats it as not
// received, so that the meter is asked for it again.

#include "meter/mbus/mbus_records.h"

#include <QByteArray>
#include <QByteArrayView>

#include <optional>

namespace meter::mbus {

constexpr int FixedHeaderSize = 15;

// The fixed data header (EN 13757-3) as the component keeps it.
struct TelegramHeader
{
    int meterType = 0;    // the version byte's bits 7-6: 0 xRU, 1 xGUN
    QByteArray meterVer;  // "03.nn" (type 0), "02.nn" (type 1); empty for types 2 and 3
    QByteArray extAddr;   // the identification number, eight hexadecimal digits
    QByteArray producent; // "MRV" for the maker's code, else "???"
};
// Empty when the telegram is shorter than its fixed header.
std::optional<TelegramHeader> readTelegramHeader(QByteArrayView telegram);
// The header's access number: the meter counts its answers with it, and an answer sent again
// carries the number it had the first time. Empty when the telegram is shorter than its header.
std::optional<quint8> accessNumber(QByteArrayView telegram);

struct TelegramResult
{
    bool decoded = false;              // false: abandoned (see failure); nothing of it is to be kept
    bool last = false;                 // the records ran to the end: the meter's last telegram
    QByteArray text;                   // the register lines
    DecoderState state;                // the carried state after the telegram
    std::optional<QByteArray> meterNo; // the meter-number record's text, when one came
    // Why a telegram was abandoned, where, and the key there.
    RecordResult::Status failure = RecordResult::Decoded;
    int stoppedAt = 0;
    QByteArray failedKey;
};

// Decodes the records of one telegram, starting from the carried state (whose meterType the
// caller has set from the header it keeps).
TelegramResult decodeTelegram(QByteArrayView telegram, const DecoderState &state);

} // namespace meter::mbus
