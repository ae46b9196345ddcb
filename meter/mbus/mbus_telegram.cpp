/*
 * Walks a telegram record by record from the end of its fixed header and gives back either all of
 * its register text or where and why it stopped. Header fields are read at fixed indexes after one
 * length check. The walk changes its own copy of the carried state, so each record sees what
 * earlier ones left.
 */
#include "meter/mbus/mbus_telegram.h"

#include "meter/mbus/mbus_values.h"

namespace meter::mbus {

std::optional<quint8> accessNumber(QByteArrayView telegram)
{
    if (telegram.size() < FixedHeaderSize)
        return std::nullopt;
    return quint8(telegram[11]);
}

std::optional<TelegramHeader> readTelegramHeader(QByteArrayView telegram)
{
    if (telegram.size() < FixedHeaderSize)
        return std::nullopt;
    TelegramHeader h;
    const quint8 version = quint8(telegram[9]);
    h.meterType = version >> 6;
    // The low six bits count from zero: 0x45 is type 1 with 5 + 1, so "02.06".
    const QByteArray number = twoDigits((version & 0x3F) + 1);
    if (h.meterType == 0)
        h.meterVer = "03." + number;
    else if (h.meterType == 1)
        h.meterVer = "02." + number;
    // The lowest byte comes first: 78 56 34 12 reads "12345678".
    for (int i = 6; i >= 3; --i)
        h.extAddr += QByteArray(1, telegram[i]).toHex().toUpper();
    h.producent = quint8(telegram[8]) == 0x36 && quint8(telegram[7]) == 0x56 ? "MRV" : "???";
    return h;
}

TelegramResult decodeTelegram(QByteArrayView telegram, const DecoderState &state)
{
    TelegramResult result;
    result.state = state;
    const int size = int(telegram.size());
    if (size < FixedHeaderSize) {
        result.failure = RecordResult::Truncated;
        return result;
    }
    int position = FixedHeaderSize;
    TextBuffer text;
    text.reserve(4 * size + 256);
    QByteArray meterNo;
    while (position < size - 2) {
        const RecordStep r = appendRecord(telegram, position, result.state, text, &meterNo);
        if (r.status != RecordResult::Decoded) {
            result.failure = r.status;
            result.stoppedAt = position;
            result.failedKey = telegram.sliced(position, r.keyEnd - position).toByteArray();
            result.meterNo.reset();
            // Records before the failed one may have changed the copy, so the caller's state is
            // put back.
            result.state = state;
            return result;
        }
        if (r.meterNumber)
            result.meterNo = meterNo;
        position = r.next;
    }
    result.text = text.take();
    result.decoded = true;
    result.stoppedAt = position;
    // With size 100 the loop can end at 98, 99 or 100, and only 100 counts as last.
    result.last = position > size - 1;
    return result;
}

} // namespace meter::mbus
