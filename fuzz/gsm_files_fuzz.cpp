// The loaders of GSM configuration files and event-log files on arbitrary bytes.
#include "gsmcfg/protocol/config_file.h"
#include "gsmcfg/protocol/event_log.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    if (const auto rows = gsm::parseEventLogFile(bytes)) {
        // What was read is written and read again as the same rows.
        const auto again = gsm::parseEventLogFile(gsm::eventLogFileText(*rows));
        if (!again || again->size() != rows->size())
            std::abort();
    }

    const gsm::GsmRecords base;
    for (const auto &[build, fw] :
         {std::pair{gsm::Build::XJ, 102}, std::pair{gsm::Build::XJ, 103}, std::pair{gsm::Build::KX, 102}}) {
        const auto records = gsm::decodeConfigFile(bytes, build, fw, base);
        // A file that loads is saved back byte for byte.
        if (records && gsm::encodeConfigFile(*records, build, fw) != bytes)
            std::abort();
    }
    // Each program reads a file of a layout's size with that layout, and says why it refuses any other.
    for (const auto build : {gsm::Build::XJ, gsm::Build::KX}) {
        for (const char *name : {"plik.xjgsm", "plik.xjgsm103", "plik.kx1kx3", "plik"}) {
            QString why;
            const auto fw = gsm::configFileLayout(QString::fromLatin1(name), bytes.size(), build, &why);
            if (fw ? !gsm::decodeConfigFile(bytes, build, *fw, base) : why.isEmpty())
                std::abort();
        }
    }
    return 0;
}
