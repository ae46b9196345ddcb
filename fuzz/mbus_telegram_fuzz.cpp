// The M-Bus telegram decoder on arbitrary telegrams (C field to the last user-data byte): it
// must never read past the bytes given, never hang, and either take a telegram whole or not.
#include "meter/mbus/mbus_records.h"
#include "meter/mbus/mbus_telegram.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 300) // a long frame carries at most 255 bytes
        return 0;
    const QByteArrayView telegram(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto header = meter::mbus::readTelegramHeader(telegram);
    for (int type : {0, 1, 2}) {
        const meter::mbus::DecoderState state{header ? type : -1, QByteArrayLiteral("12:30 05-10-12")};
        const meter::mbus::TelegramResult r = meter::mbus::decodeTelegram(telegram, state);
        if (r.stoppedAt > int(size) || (r.last && !r.decoded) || (!r.decoded && !r.text.isEmpty()))
            std::abort();
        if (!r.decoded && r.state.temp != state.temp)
            std::abort();
    }
    return 0;
}
