// The GSM frame receiver and frame checks on arbitrary bytes, cut into chunks.
#include "gsmcfg/protocol/gsm_frame.h"
#include "gsmcfg/protocol/gsm_records.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray all(reinterpret_cast<const char *>(data) + 1, static_cast<qsizetype>(size - 1));
    const qsizetype chunk = 1 + data[0] % 64;
    gsm::FrameReceiver receiver;
    for (qsizetype at = 0; at < all.size(); at += chunk) {
        for (const auto &item : receiver.feed(all.mid(at, chunk))) {
            if (item.kind != gsm::FrameReceiver::Item::Kind::Frame ||
                item.check.error != gsm::FrameError::None)
                continue;
            gsm::maskFrameSecrets(item.raw);
            // An undamaged frame too short for a payload brings nothing and cannot be rebuilt.
            if (item.check.payload.isEmpty())
                continue;
            // A frame that passed its checks rebuilds into one that passes them with the same payload.
            const gsm::FrameCheck again =
                gsm::checkFrame(gsm::EncodeFrame(item.check.payload, item.check.channel));
            if (again.error != gsm::FrameError::None || again.payload != item.check.payload)
                std::abort();
        }
        if (receiver.pendingBytes() > gsm::FrameReceiver::maxFrameBytes)
            std::abort();
    }
    QByteArray payload;
    gsm::DecodeFrame(all, false, payload);
    gsm::UnstuffFrame(all);
    return 0;
}
