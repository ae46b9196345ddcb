#include "frame_memo.h"

#include "module_frame.h"

#include "kxcfg/blocks/config_blocks.h"
#include "kxcfg/blocks/schedule_entry.h"

#include <QList>

namespace kxcfg {

namespace {

constexpr quint8 GsmBlock = 0x01;
constexpr quint8 FirstScheduleBlock = 0x05;
constexpr quint8 LastScheduleBlock = 0x0C;

} // namespace

QByteArray memoFrameText(const QByteArray &frameBytes, bool *masked)
{
    QByteArray text = GetAsString(frameBytes);
    if (masked)
        *masked = false;
    // Start, type, length, data, CRC, end: only a block written or read carries a block number.
    if (frameBytes.size() < frame::OverheadSize + 1)
        return text;
    const auto type = static_cast<quint8>(frameBytes[1]);
    if (type != frame::Write && type != frame::Accepted)
        return text;
    const qsizetype dataSize = frameBytes.size() - frame::OverheadSize;
    const auto block = static_cast<quint8>(frameBytes[frame::HeaderSize]);
    QList<SecretSpan> secrets;
    if (block == GsmBlock)
        secrets = block01Secrets();
    // Replies to the commands numbered like schedule blocks are short; a block is whole.
    else if (block >= FirstScheduleBlock && block <= LastScheduleBlock &&
             (type == frame::Write || dataSize - 1 == ScheduleEntry::BlockSize))
        secrets = {scheduleFtpPasswordSpan()};
    bool any = false;
    for (const SecretSpan &s : secrets) {
        for (int i = s.offset; i < s.offset + s.width && 1 + i < dataSize; ++i) {
            const qsizetype at = 2 * qsizetype(frame::HeaderSize + 1 + i);
            text[at] = text[at + 1] = '*';
            any = true;
        }
    }
    if (any) {
        const qsizetype crc = 2 * (frameBytes.size() - 3);
        for (qsizetype i = crc; i < crc + 4; ++i)
            text[i] = '*';
    }
    if (masked)
        *masked = any;
    return text;
}

} // namespace kxcfg
