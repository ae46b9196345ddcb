// Block 03: the module's serial interfaces as reached over TCP (its own configuration port,
// each interface's port, setting byte and packet settings). Port 1 is the ROr-u's CLO; port 2
// is the ROr-u's RS-485, the VA-1/ZO-3's IrDA and the KXqm's meter interface.
#include "config_blocks.h"

#include "device_info.h"

namespace kxcfg {

namespace {

// The port setting byte.
constexpr int OnBit = 0x01;
constexpr int FrameShift = 1;
constexpr int FrameMask = 0x03;
constexpr int SpeedShift = 3;
constexpr int SpeedMask = 0x07;
constexpr int CsdBit = 0x40;
constexpr int LastFrame = 3;
constexpr int LastSpeedCode = 7;
// The VA-1/ZO-3's IrDA port always works with 7E1.
constexpr int FixedIrdaFrame = 1;

// Takes three bytes: the TCP port, then the setting byte with on in bit 0, the frame in bits 1..2,
// the speed code in bits 3..5 and CSD in bit 6. For example, 0x6B is on, frame 1, speed code 5,
// CSD on. Bit 7 is ignored.
PortSetting readPort(BlockReader &r, bool fixedFrame)
{
    PortSetting p;
    p.tcpPort = r.word();
    const int b = r.byte();
    p.on = b & OnBit;
    p.frame = fixedFrame ? FixedIrdaFrame : (b >> FrameShift) & FrameMask;
    p.speedCode = (b >> SpeedShift) & SpeedMask;
    p.csd = b & CsdBit;
    return p;
}

#define KX_PORT_FIELD(member)                                                                                \
    FieldRef                                                                                                 \
    {                                                                                                        \
        &p.member, QStringLiteral("%1." #member).arg(name)                                                   \
    }

// The name is the port's own ("port1"), so a problem reads "port1.frame" and the two ports can be
// told apart in messages.
void writePort(const PortSetting &p, const char *name, BlockWriter &w)
{
    w.number(p.tcpPort, 2, KX_PORT_FIELD(tcpPort));
    // The checks note the problem; the clamps below protect the neighbouring bits. An unclamped
    // frame of 4 would shift to 8 and set the lowest bit of the speed code.
    if (p.frame < 0 || p.frame > LastFrame)
        w.problem(KX_PORT_FIELD(frame));
    if (p.speedCode < 0 || p.speedCode > LastSpeedCode)
        w.problem(KX_PORT_FIELD(speedCode));
    quint32 b = p.on ? OnBit : 0;
    b |= static_cast<quint32>(qBound(0, p.frame, LastFrame)) << FrameShift;
    b |= static_cast<quint32>(qBound(0, p.speedCode, LastSpeedCode)) << SpeedShift;
    if (p.csd)
        b |= CsdBit;
    w.byte(b);
}

#undef KX_PORT_FIELD

} // namespace

QString rateOfSpeedCode(int code)
{
    // The table starts at code 1, hence the index code - 1. Code 0 and codes past 7 give an empty
    // text.
    return code >= 1 && code <= LastSpeedCode ? QLatin1String(PortRates[std::size_t(code - 1)]) : QString();
}

int speedCodeOfRate(const QString &rate)
{
    // Code 0 has no rate in the table, which leaves it free to mean that no rate matched.
    for (int code = 1; code <= LastSpeedCode; ++code) {
        if (rate == QLatin1String(PortRates[std::size_t(code - 1)]))
            return code;
    }
    return 0;
}

// Gives the rate to show for a device and port, where some codes stand for another rate than in
// the table. Nullopt comes back for code 7 on a ROr-u's port 1; a code outside 0..7 gives an empty
// text instead.
std::optional<QString> shownRateOfSpeedCode(int code, int port, const DeviceInfo &device)
{
    const bool roru = device.IsKXms;
    switch (code) {
    case 0: return roru ? QStringLiteral("9600") : QStringLiteral("4800");
    case 1:
        // From firmware 1.04 on a ROr-u has no 600.
        return roru && device.Firmware >= 104 ? QStringLiteral("9600") : QStringLiteral("600");
    case 6:
        // The ROr-u's port 1 has no 19200.
        return roru && port == 1 ? QStringLiteral("9600") : QStringLiteral("19200");
    case 7:
        if (roru && port == 1)
            return std::nullopt;
        return QStringLiteral("38400");
    default: return rateOfSpeedCode(code);
    }
}

std::optional<Block03> decodeBlock03(const QByteArray &contents, const DeviceInfo &device)
{
    BlockReader r(contents, 0);
    const BlockLayout layout = blockLayoutOf(device);
    if (!r.holds(ConfigBlockSize) || layout == BlockLayout::None)
        return std::nullopt;
    Block03 v;
    v.ownPort = r.word();
    // Port 1's three bytes are stepped over in the compact layout, so port 2 starts at offset 5 in
    // both.
    if (layout == BlockLayout::Roru)
        v.port1 = readPort(r, false);
    else
        r.skip(3);
    v.port2 = readPort(r, device.IsKX13);
    v.packetSize = r.word();
    v.packetTimeout = r.word();
    return v;
}

// Needs the layout, not the device. Any layout but Roru gets the compact form, so the caller has
// to rule out None first, as encodeConfigBlock does.
QByteArray encodeBlock03(const Block03 &v, BlockLayout layout, BlockProblems *problems)
{
    BlockWriter w(problems);
    w.number(v.ownPort, 2, KX_FIELD(v.ownPort));
    if (layout == BlockLayout::Roru)
        writePort(v.port1, "port1", w);
    else
        w.zeros(3);
    // The frame is written as the value holds it, also for a port whose frame decoding fixes at 1.
    writePort(v.port2, "port2", w);
    w.number(v.packetSize, 2, KX_FIELD(v.packetSize));
    w.number(v.packetTimeout, 2, KX_FIELD(v.packetTimeout));
    w.zeros(ConfigBlockSize - int(w.bytes().size()));
    return w.bytes();
}

} // namespace kxcfg
