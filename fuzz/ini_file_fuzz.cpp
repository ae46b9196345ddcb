// Any bytes as an ini file: reading never crashes, and an unchanged file writes back the same.
#include "platform/ini_file.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    platform::IniFile ini;
    ini.setBytes(bytes);
    for (const QString &s : ini.sections()) {
        for (const QString &k : ini.keys(s))
            (void)ini.readInteger(s, k, 0);
    }
    if (ini.toBytes() != bytes)
        abort();
    ini.writeString("Main", "Key", "value");
    ini.deleteKey("Main", "Key");
    return 0;
}
