// Block 01: the GSM and GPRS settings (work mode, SIM PIN, APN, network control by ping, remote
// configuration, GPRS login retries). One layout for every device kind.
#include "config_blocks.h"

namespace kxcfg {

namespace {

constexpr int PinWidth = 8;
constexpr int ApnWidth = 30;
constexpr int ApnUserWidth = 20;
constexpr int ApnPasswordWidth = 20;
constexpr int RemotePasswordWidth = 10;
constexpr int LastWorkMode = 3;

// Byte 0 is the work mode, so the PIN begins at 1.
constexpr int PinOffset = 1;
constexpr int ApnPasswordOffset = PinOffset + PinWidth + ApnWidth + ApnUserWidth;
// After the APN password come two addresses, the ping timeout, tries and interval, and the remote
// configuration flag: 59 + 20 + 14 = 93. A field moved or resized in the decoder and encoder must
// be moved here too.
constexpr int RemotePasswordOffset = ApnPasswordOffset + ApnPasswordWidth + 4 + 4 + 2 + 1 + 2 + 1;

} // namespace

QList<SecretSpan> block01Secrets()
{
    return {{PinOffset, PinWidth},
            {ApnPasswordOffset, ApnPasswordWidth},
            {RemotePasswordOffset, RemotePasswordWidth}};
}

// Each read starts where the last one ended, so the order of these calls is the layout and must
// match encodeBlock01. The fields take 106 bytes; the rest of the block is not read.
std::optional<Block01> decodeBlock01(const QByteArray &contents)
{
    BlockReader r(contents, 0);
    if (!r.holds(ConfigBlockSize))
        return std::nullopt;
    Block01 v;
    v.workMode = r.byte();
    v.pin = r.text(PinWidth);
    v.apn = r.text(ApnWidth);
    v.apnUser = r.text(ApnUserWidth);
    v.apnPassword = r.text(ApnPasswordWidth);
    v.pingAddress = r.address();
    // The block stores no ping switch: an address other than zero means on. The comparison works
    // because address() pads each octet to three digits, as zeroAddress() does.
    v.ping = v.pingAddress != zeroAddress();
    v.reservePingAddress = r.address();
    v.reservePing = v.reservePingAddress != zeroAddress();
    v.pingTimeout = r.word();
    v.pingTries = r.byte();
    v.pingInterval = r.word();
    v.remoteConfig = r.byte() != 0;
    v.remotePassword = r.text(RemotePasswordWidth);
    v.loginRetryTime = r.word();
    v.loginTries = r.byte();
    return v;
}

QByteArray encodeBlock01(const Block01 &v, BlockProblems *problems)
{
    BlockWriter w(problems);
    // Decoding keeps any mode byte as it is; here a mode outside 0..3 is noted and then clamped,
    // so 7 is written as 3.
    if (v.workMode < 0 || v.workMode > LastWorkMode)
        w.problem(KX_FIELD(v.workMode));
    w.byte(static_cast<quint32>(qBound(0, v.workMode, LastWorkMode)));
    w.text(v.pin, PinWidth, KX_FIELD(v.pin));
    w.text(v.apn, ApnWidth, KX_FIELD(v.apn));
    w.text(v.apnUser, ApnUserWidth, KX_FIELD(v.apnUser));
    w.text(v.apnPassword, ApnPasswordWidth, KX_FIELD(v.apnPassword));
    // With ping off the address text is neither checked nor stored.
    w.address(v.ping ? v.pingAddress : zeroAddress(), KX_FIELD(v.pingAddress));
    w.address(v.reservePing ? v.reservePingAddress : zeroAddress(), KX_FIELD(v.reservePingAddress));
    w.number(v.pingTimeout, 2, KX_FIELD(v.pingTimeout));
    w.number(v.pingTries, 1, KX_FIELD(v.pingTries));
    w.number(v.pingInterval, 2, KX_FIELD(v.pingInterval));
    w.byte(v.remoteConfig ? 1 : 0);
    w.text(v.remotePassword, RemotePasswordWidth, KX_FIELD(v.remotePassword));
    w.number(v.loginRetryTime, 2, KX_FIELD(v.loginRetryTime));
    w.number(v.loginTries, 1, KX_FIELD(v.loginTries));
    // Must stay last: the padding is worked out from the bytes written so far.
    w.zeros(ConfigBlockSize - int(w.bytes().size()));
    return w.bytes();
}

} // namespace kxcfg
