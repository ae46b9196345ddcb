#pragma once

// IEC 62056-21 blocks as the meter component builds and checks them: command blocks
// (SOH, code, STX, data, ETX, BCC), stored readouts (STX, text, ETX, BCC), the block check of
// received data and the adapter's data packets; the byte sums and the transparent-mode wrapping
// of outgoing texts.

#include <QByteArray>
#include <QString>

#include <functional>

namespace meter {

inline constexpr char SOH = 0x01;
inline constexpr char STX = 0x02;
inline constexpr char ETX = 0x03;
inline constexpr char EOT = 0x04;
inline constexpr char ACK = 0x06;
inline constexpr char NAK = 0x15;

using DebugSink = std::function<void(const QString &line)>;

// What the framing of a command depends on.
struct FrameRules
{
    QByteArray typek;
    bool IsMeterOBIS = false;
    bool ABB = false, EMHXC = false, APA = false;
    bool WithCLO = false, With485 = false, IsEcho = false;
};

struct IecFrame
{
    QByteArray frame;
    // The frame is kept as the echo to remove from answers (`CLOCommand`).
    bool keepAsEcho = false;
};

// Frames a command text ("R1" + "0.9.1()", "E2_SETENA(1)", "P2(...)"). The STX goes after the
// first command code found; a text beginning "/R" goes between STX and ETX. The maker's meters
// (except xDIM) get their register reads without BCC. A password command looks for its code only
// in front of its "(", so the password's own characters never move the STX.
IecFrame MakeIECFrame(const QByteArray &command, const FrameRules &rules);
// STX + text + ETX + BCC (XOR of the text and the ETX).
QByteArray MakeBCCFrame(const QByteArray &text);
// XOR of all bytes.
quint8 xorBytes(const QByteArray &bytes);
// Sum of all bytes modulo 256.
quint8 SumBytes(const QByteArray &bytes);

// The block check of a received data block: the XOR from after the first SOH or STX up to and
// including the first ETX that has a character after it; that character is the meter's BCC.
// Falls back to CheckCRCLZM (blanks left out of the XOR). With adapterAnswer, an ETX followed by
// "endm" passes without a check.
bool CheckCRC(const QByteArray &block, bool adapterAnswer, const DebugSink &debug);
bool CheckCRCLZM(const QByteArray &block, const DebugSink &debug);
// The length of the first complete block of a received text: through the BCC that follows the
// first ETX, the character CheckCRC takes as the meter's; -1 while there is none.
qsizetype firstBlockLength(const QByteArray &text);
// One data packet of the adapter: STX, 4 digits n, SOH, n data characters, ETX, check
// character. On the way to the comparison the packet is cut down to its data.
bool CheckPacketCRC(QByteArray &packet, const DebugSink &debug);

// Wraps an outgoing text for the adapter's transparent mode ("/X".."/Y" over TCP, "EXTX".."EXTY"
// over a modem); unchanged when the mode is off.
QByteArray WrapTransparentText(const QByteArray &text, bool ndaEthTransparent, bool ndaModTransparent,
                               bool transparentActive);

} // namespace meter
