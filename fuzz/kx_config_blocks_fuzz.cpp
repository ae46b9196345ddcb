// Any contents of the identity block 00, the configuration blocks 01..04 and the module clock,
// for any module firmware: block 00 gives a kind that agrees with its firmware number and no
// serial number where it reads none; the decoders never crash nor read past the bytes given, an encoder gives
// the block's full length, and what it writes reads back to the same bytes.
#include "kxcfg/blocks/config_blocks.h"
#include "kxcfg/blocks/device_info.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    kxcfg::DeviceInfo device;
    device.Firmware = (data[0] << 8) | data[1];
    device.kind = kxcfg::deviceKindOf(device.Firmware);
    device.IsKXms = device.kind == kxcfg::DeviceKind::ROru;
    device.IsKX13 = device.kind == kxcfg::DeviceKind::VA1ZO3;
    device.IsKXqm = device.kind == kxcfg::DeviceKind::KXqm;
    const int block = data[2] % 6; // 0: the clock, 5: block 00
    const QByteArray contents(reinterpret_cast<const char *>(data + 3), qsizetype(size - 3));

    if (block == 5) {
        const QByteArray reply = QByteArray(1, '\0') + contents;
        const kxcfg::DeviceInfo info = kxcfg::DecodeBlock00(reply, [](int n) { return QString::number(n); });
        if (info.kind != kxcfg::deviceKindOf(info.Firmware) && info.kind != kxcfg::DeviceKind::Unknown)
            abort();
        if (info.IsKXms != (info.kind == kxcfg::DeviceKind::ROru) ||
            info.IsKX13 != (info.kind == kxcfg::DeviceKind::VA1ZO3) ||
            info.IsKXqm != (info.kind == kxcfg::DeviceKind::KXqm))
            abort();
        if (!info.moduleNumberRead && info.ModuleNumber != 0)
            abort();
        if (info.progressMax != 5 && info.progressMax != 14)
            abort();
        return 0;
    }

    if (block == 0) {
        const std::optional<kxcfg::ModuleClock> clock = kxcfg::decodeModuleClock(contents);
        if (clock && kxcfg::encodeModuleClock(*clock) != contents.left(6))
            abort();
        return 0;
    }
    kxcfg::ConfigBlocks values;
    if (!kxcfg::decodeConfigBlock(block, contents, device, values))
        return 0;
    kxcfg::BlockProblems problems;
    const QByteArray written = kxcfg::encodeConfigBlock(block, values, device, &problems);
    if (written.size() != kxcfg::ConfigBlockSize)
        abort();
    kxcfg::ConfigBlocks again;
    if (!kxcfg::decodeConfigBlock(block, written, device, again))
        abort();
    if (kxcfg::encodeConfigBlock(block, again, device) != written)
        abort();
    return 0;
}
