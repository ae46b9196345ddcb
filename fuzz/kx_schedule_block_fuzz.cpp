// A schedule entry block (05..0C) as a module may send it, on arbitrary bytes: the decoder reads
// only the bytes it is given, and every entry it gives is written back without a problem and
// reads back as the same entry.
#include "kxcfg/blocks/reading_script.h"
#include "kxcfg/blocks/schedule_entry.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // No copy: a read past the input is a read past the fuzzer's own buffer.
    const QByteArray bytes =
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    const std::optional<kxcfg::ScheduleEntry> entry = kxcfg::decodeScheduleEntry(bytes);
    if (entry.has_value() != (size >= kxcfg::ScheduleEntry::BlockSize))
        std::abort();
    if (!entry)
        return 0;
    // Bytes after the block are not part of it.
    if (kxcfg::decodeScheduleEntry(bytes.left(kxcfg::ScheduleEntry::BlockSize)) != entry)
        std::abort();

    kxcfg::BlockProblems problems;
    const QByteArray written = kxcfg::encodeScheduleEntry(*entry, &problems);
    if (written.size() != kxcfg::ScheduleEntry::BlockSize || !problems.isEmpty())
        std::abort();
    const std::optional<kxcfg::ScheduleEntry> again = kxcfg::decodeScheduleEntry(written);
    if (!again || *again != *entry)
        std::abort();
    // Written once more, the block no longer changes.
    if (kxcfg::encodeScheduleEntry(*again) != written)
        std::abort();

    // The script read back as text, as the window shows it.
    (void)kxcfg::decodeScript(entry->script);
    return 0;
}
