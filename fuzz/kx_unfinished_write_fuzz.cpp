// The reader of a stopped write's kept values on arbitrary bytes: a file it takes is written again
// and read back to the same file, the same module and the same scripts.
#include "kxcfg/blocks/unfinished_write_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto record = kxcfg::parseUnfinishedWrite(bytes, nullptr);
    if (!record)
        return 0;
    const QByteArray once = kxcfg::composeUnfinishedWrite(*record);
    const auto again = kxcfg::parseUnfinishedWrite(once, nullptr);
    if (!again || kxcfg::composeUnfinishedWrite(*again) != once)
        std::abort();
    if (again->firmware != record->firmware || again->moduleNumber != record->moduleNumber)
        std::abort();
    for (std::size_t i = 0; i < again->scripts.size(); ++i) {
        if (again->scripts[i].dni != record->scripts[i].dni ||
            again->scripts[i].templateoriginal != record->scripts[i].templateoriginal ||
            again->scripts[i].templatefromdevice != record->scripts[i].templatefromdevice)
            std::abort();
    }
    return 0;
}
