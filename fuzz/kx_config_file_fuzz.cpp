// The loader of KX configuration files on arbitrary bytes: a file it takes is written again and
// read back to the same values, saved for the same kind and firmware.
#include "kxcfg/blocks/config_file_format.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto values = kxcfg::parseConfigFile(bytes, nullptr);
    if (!values)
        return 0;
    const auto &keys = kxcfg::configFileKeys();
    if (values->texts.size() != keys.size() || values->numbers.size() != keys.size())
        std::abort();
    const auto again = kxcfg::parseConfigFile(kxcfg::composeConfigFile(*values), nullptr);
    if (!again || again->savedFor != values->savedFor || again->firmware != values->firmware)
        std::abort();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        switch (keys[i].kind) {
        case kxcfg::ConfigKind::Text:
            if (again->texts[i] != values->texts[i])
                std::abort();
            break;
        case kxcfg::ConfigKind::Check:
            if ((again->numbers[i] != 0) != (values->numbers[i] != 0))
                std::abort();
            break;
        case kxcfg::ConfigKind::Index:
            if (again->numbers[i] != values->numbers[i])
                std::abort();
            break;
        }
    }
    return 0;
}
