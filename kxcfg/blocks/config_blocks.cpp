/*
 * Chooses the encoder and decoder for a block number and a device. Both directions first ask
 * hasConfigBlock, which rests on blockLayoutOf, so they agree on which blocks a device has.
 * Decoded values land in the ConfigBlocks member for that block and layout, and encoding takes
 * them from the same member.
 */
#include "config_blocks.h"

#include "device_info.h"

namespace kxcfg {

BlockLayout blockLayoutOf(const DeviceInfo &device)
{
    if (device.IsKXms)
        return BlockLayout::Roru;
    if (device.IsKX13 || device.IsKXqm)
        return BlockLayout::Compact;
    return BlockLayout::None;
}

bool hasConfigBlock(int block, const DeviceInfo &device)
{
    const BlockLayout layout = blockLayoutOf(device);
    if (block >= 1 && block <= 3)
        return layout != BlockLayout::None;
    return block == 4 && layout == BlockLayout::Roru;
}

namespace {

// Moves a decoded value into place, or leaves the target untouched and returns false, so a block
// that is too short does not wipe the values held before.
template <class T> bool take(std::optional<T> decoded, T &into)
{
    if (!decoded)
        return false;
    into = std::move(*decoded);
    return true;
}

} // namespace

bool decodeConfigBlock(int block, const QByteArray &contents, const DeviceInfo &device, ConfigBlocks &values)
{
    if (!hasConfigBlock(block, device))
        return false;
    const bool roru = blockLayoutOf(device) == BlockLayout::Roru;
    switch (block) {
    case 1: return take(decodeBlock01(contents), values.b01);
    case 2:
        return roru ? take(decodeBlock02Roru(contents, device.Firmware), values.b02Roru)
                    : take(decodeBlock02Compact(contents, device.Firmware), values.b02Compact);
    case 3: return take(decodeBlock03(contents, device), values.b03);
    // Block 4 is the one number left here, as hasConfigBlock has refused the others.
    default: return take(decodeBlock04(contents), values.b04);
    }
}

QByteArray encodeConfigBlock(int block, const ConfigBlocks &values, const DeviceInfo &device,
                             BlockProblems *problems)
{
    // An empty result means the device has no such block; a value that does not fit is reported
    // through problems instead.
    if (!hasConfigBlock(block, device))
        return {};
    const BlockLayout layout = blockLayoutOf(device);
    switch (block) {
    case 1: return encodeBlock01(values.b01, problems);
    case 2:
        return layout == BlockLayout::Roru
                   ? encodeBlock02Roru(values.b02Roru, problems)
                   : encodeBlock02Compact(values.b02Compact, device.Firmware, problems);
    case 3: return encodeBlock03(values.b03, layout, problems);
    default: return encodeBlock04(values.b04, problems);
    }
}

} // namespace kxcfg
