// Block 02: the time settings (time source, synchronisation pulses or the meter's clock, the
// CSD window, the daily restarts and, on a ROr-u, the telephone numbers allowed to restart it).
// The ROr-u has its own layout; the VA-1/ZO-3 and the KXqm share the other.
#include "config_blocks.h"

namespace kxcfg {

namespace {

constexpr int PrefixWidth = 6;
constexpr int ClipWidth = 16;
// Offsets 22..78 of the ROr-u layout: the second restart, the prefix and the CLIP numbers.
constexpr int ExtendedSize = 57;
// The first ROr-u firmware that reads them.
constexpr int FirmwareWithRestartNumbers = 104;
// VA-1/ZO-3 firmware 10.00, which has no NTP time source.
constexpr int FirmwareWithoutNtp = 1000;
// The fixed byte after the meter clock hour of the compact layout.
constexpr int CompactFixedByte = 5;
const QString HomePrefix = QStringLiteral("+48");

bool startsWithPlus(const QString &s)
{
    return s.startsWith(QLatin1Char('+'));
}

// Takes seven bytes, offsets 14..20 in both layouts. It moves the caller's reader on, so the call
// has to stand exactly between the fields before and after the window.
CsdWindowAndRestart readWindowAndRestart(BlockReader &r)
{
    CsdWindowAndRestart c;
    c.startHour = r.byte();
    c.startMinute = r.byte();
    c.endHour = r.byte();
    c.endMinute = r.byte();
    c.restart = r.byte() != 0;
    c.restartHour = r.byte();
    c.restartMinute = r.byte();
    return c;
}

// Writes the seven bytes in the order readWindowAndRestart reads them. The window has to come in
// by reference: a problem carries the address of the member, and the address inside a copy would
// match no control.
void writeWindowAndRestart(const CsdWindowAndRestart &c, BlockWriter &w)
{
// KX_FIELD would name the member "startHour" alone; this gives "window.startHour".
#define KX_WINDOW_FIELD(member) FieldRef{&c.member, QStringLiteral("window." #member)}
    w.number(c.startHour, 1, KX_WINDOW_FIELD(startHour));
    w.number(c.startMinute, 1, KX_WINDOW_FIELD(startMinute));
    w.number(c.endHour, 1, KX_WINDOW_FIELD(endHour));
    w.number(c.endMinute, 1, KX_WINDOW_FIELD(endMinute));
    w.byte(c.restart ? 1 : 0);
    w.number(c.restartHour, 1, KX_WINDOW_FIELD(restartHour));
    w.number(c.restartMinute, 1, KX_WINDOW_FIELD(restartMinute));
#undef KX_WINDOW_FIELD
}

} // namespace

// The firmware decides what becomes of offsets 22..78: 103 keeps them as raw bytes, 104 reads them
// as fields. The offsets before 22 are read alike for both.
std::optional<Block02Roru> decodeBlock02Roru(const QByteArray &contents, int firmware)
{
    BlockReader r(contents, 0);
    if (!r.holds(ConfigBlockSize))
        return std::nullopt;
    Block02Roru v;
    v.timeServerAddress = r.address();
    v.timeServer = v.timeServerAddress != zeroAddress();
    v.timeServerPort = r.word();
    v.timeSyncInterval = r.byte();
    v.pulseLength = r.word();
    // No separate switch is stored: a pulse length of 0 means pulses are off.
    v.pulses = v.pulseLength != 0;
    v.pulsePositive = r.byte() != 0;
    v.pulseHour = r.byte();
    r.skip(1);
    v.pulseInterval = r.word();
    v.window = readWindowAndRestart(r);
    v.ntp = r.byte() != 0;
    // These bytes are kept unread so that encodeBlock02Roru can put them back unchanged; the
    // second restart, prefix and numbers stay at their defaults.
    if (firmware < FirmwareWithRestartNumbers) {
        v.olderFirmwareTail = r.bytes(ExtendedSize);
        return v;
    }
    v.restart2 = r.byte() != 0;
    v.restart2Hour = r.byte();
    v.restart2Minute = r.byte();
    const QString prefix = r.text(PrefixWidth);
    // A stored prefix that does not begin with "+", an empty one included, is replaced by the home
    // prefix, and that is what the next encoding writes.
    v.prefix = startsWithPlus(prefix) ? prefix : HomePrefix;
    // The second restart and the prefix use 3 + 6 of the 57 bytes, which leaves 48, or three
    // numbers of 16 bytes.
    for (Block02Roru::Clip &c : v.clips) {
        // A number is one only when it begins with "+".
        const QString number = r.text(ClipWidth, true);
        // A slot filled with 0xFF bytes comes out of text() empty, so it counts as no number and
        // is not allowed. Text without "+" is dropped here and does not return to the block.
        c.number = startsWithPlus(number) ? number : QString();
        c.allowed = !c.number.isEmpty();
    }
    return v;
}

// The firmware is not passed in: a value with an olderFirmwareTail is written in the older form,
// any other in the newer one. The tail must therefore travel with the value from decoding to
// encoding.
QByteArray encodeBlock02Roru(const Block02Roru &v, BlockProblems *problems)
{
    BlockWriter w(problems);
    w.address(v.timeServer ? v.timeServerAddress : zeroAddress(), KX_FIELD(v.timeServerAddress));
    w.number(v.timeServerPort, 2, KX_FIELD(v.timeServerPort));
    w.number(v.timeSyncInterval, 1, KX_FIELD(v.timeSyncInterval));
    // Pulses that are off go out as length 0, the mark decoding looks for, and the length held in
    // the value is not stored.
    w.number(v.pulses ? v.pulseLength : 0, 2, KX_FIELD(v.pulseLength));
    w.byte(v.pulsePositive ? 1 : 0);
    w.number(v.pulseHour, 1, KX_FIELD(v.pulseHour));
    w.zeros(1);
    w.number(v.pulseInterval, 2, KX_FIELD(v.pulseInterval));
    writeWindowAndRestart(v.window, w);
    w.byte(v.ntp ? 1 : 0);
    if (!v.olderFirmwareTail.isEmpty()) {
        // Forces the tail to exactly 57 bytes: 50 bytes would gain 7 zeros and a longer tail would
        // be cut, so the block keeps its length.
        w.raw(v.olderFirmwareTail.leftJustified(ExtendedSize, '\0', true));
    } else {
        w.byte(v.restart2 ? 1 : 0);
        w.number(v.restart2Hour, 1, KX_FIELD(v.restart2Hour));
        w.number(v.restart2Minute, 1, KX_FIELD(v.restart2Minute));
        w.text(v.prefix, PrefixWidth, KX_FIELD(v.prefix));
        for (std::size_t i = 0; i < v.clips.size(); ++i) {
            // A reference, not a copy, because the problem noted below keeps the address of this
            // number.
            const Block02Roru::Clip &c = v.clips[i];
            // Both branches write 16 bytes, which keeps the later slots in place. A number that is
            // not allowed is stored as zeros, so it is gone when the block is read again.
            if (c.allowed)
                w.text(c.number, ClipWidth, FieldRef{&c.number, QStringLiteral("clips[%1].number").arg(i)});
            else
                w.zeros(ClipWidth);
        }
    }
    w.zeros(ConfigBlockSize - int(w.bytes().size()));
    return w.bytes();
}

std::optional<Block02Compact> decodeBlock02Compact(const QByteArray &contents, int firmware)
{
    BlockReader r(contents, 0);
    if (!r.holds(ConfigBlockSize))
        return std::nullopt;
    Block02Compact v;
    v.timeServerAddress = r.address();
    v.timeServerPort = r.word();
    v.timeSyncInterval = r.byte();
    // The time source needs two bytes that lie apart, this one at offset 7 and the server's kind
    // at 21, so it is settled after the last read.
    const int source = r.byte();
    r.skip(1);
    const int meterClock = r.byte();
    // A byte other than 0 or 1 gives no value instead of a guess: 5 becomes nullopt.
    v.setMeterClock =
        meterClock == 0 || meterClock == 1 ? std::optional<bool>(meterClock == 1) : std::nullopt;
    v.meterClockHour = r.byte();
    r.skip(3);
    v.window = readWindowAndRestart(r);
    const int kind = r.byte();
    // With the meter as the source, the kind byte has no say.
    if (source == 1) {
        v.timeSource = Block02Compact::Meter;
    } else if (source == 0) {
        // The server's kind; firmware 10.00 knows HTTP only.
        v.timeSource = firmware > FirmwareWithoutNtp && kind == 1 ? Block02Compact::NtpServer
                                                                  : Block02Compact::HttpServer;
    } else {
        v.timeSource = Block02Compact::UnknownSource;
    }
    return v;
}

QByteArray encodeBlock02Compact(const Block02Compact &v, int firmware, BlockProblems *problems)
{
    BlockWriter w(problems);
    w.address(v.timeServerAddress, KX_FIELD(v.timeServerAddress));
    w.number(v.timeServerPort, 2, KX_FIELD(v.timeServerPort));
    w.number(v.timeSyncInterval, 1, KX_FIELD(v.timeSyncInterval));
    // The servers share 0 here; NTP and HTTP are told apart by the byte at offset 21.
    w.byte(v.timeSource == Block02Compact::Meter ? 1 : 0);
    w.zeros(1);
    // No value is written as 0, the same as false.
    w.byte(v.setMeterClock.value_or(false) ? 1 : 0);
    w.number(v.meterClockHour, 1, KX_FIELD(v.meterClockHour));
    // Fills offset 11; with the two zeros after it, it makes up the three bytes that decoding
    // skips before the window at 14.
    w.byte(CompactFixedByte);
    w.zeros(2);
    writeWindowAndRestart(v.window, w);
    w.byte(firmware != FirmwareWithoutNtp && v.timeSource == Block02Compact::NtpServer ? 1 : 0);
    w.zeros(ConfigBlockSize - int(w.bytes().size()));
    return w.bytes();
}

} // namespace kxcfg
