/*
 * Builds outgoing command blocks and checks incoming ones, without keeping any state between
 * calls. For sending, MakeIECFrame() finds the command code, places the STX behind it and decides
 * whether a check byte follows. For receiving, CheckCRC() and CheckCRCLZM() share one scan and
 * differ in how blanks count, while the adapter's packets have a length field and a check of their
 * own. The debug sink may be empty; it receives the values compared and does not influence the
 * result.
 */
#include "meter/iec_frames.h"

#include "meter/meter_kinds.h"

#include <initializer_list>

namespace meter {

namespace {

// 1-based position of the first occurrence of code in text, 0 when absent.
int pos(const QByteArray &text, const char *code)
{
    // indexOf() gives -1 for no match, so adding 1 yields the 0 that codePosition() tests for.
    return int(text.indexOf(code)) + 1;
}

// The position after which STX goes, 0 for none.
int codePosition(const QByteArray &s, const FrameRules &r)
{
    const bool makers = isMakersCode(r.typek);
    int a = pos(s, "W1");
    // E2 is looked for when there is no W1 and no register command in the text. The second case
    // covers "CLR1", whose last two characters look like the code R1: E2 is searched first there,
    // replacing even a W1 found above. If E2 is missing, the search goes on below.
    if ((a == 0 && !containsAny(s, {"REG", "R1", "R3", "R5"})) || (s.contains("R1") && s.contains("CLR1")))
        a = pos(s, "E2");
    if (!makers && a == 0)
        a = pos(s, "W2");
    // The order of the list is the priority: the first code present wins, even if another one
    // stands earlier in the text.
    for (const char *code : {"W5", "R1", "R3", "R5"}) {
        if (a == 0)
            a = pos(s, code);
    }
    if (!makers && a == 0)
        a = pos(s, "R2");
    // The password codes count just for these meters; for others a "P1(" text gets no STX.
    if (makers || r.ABB || r.EMHXC || r.APA) {
        if (a == 0)
            a = pos(s, "P2");
        if (a == 0)
            a = pos(s, "P1");
    }
    return a;
}

bool isPasswordCommand(const QByteArray &s)
{
    return s.startsWith("P1(") || s.startsWith("P2(");
}

} // namespace

quint8 xorBytes(const QByteArray &bytes)
{
    quint8 x = 0;
    for (char c : bytes)
        x ^= quint8(c);
    return x;
}

quint8 SumBytes(const QByteArray &bytes)
{
    quint8 sum = 0;
    for (char c : bytes)
        sum = quint8(sum + quint8(c));
    return sum;
}

IecFrame MakeIECFrame(const QByteArray &command, const FrameRules &rules)
{
    QByteArray s = command;
    // A password command carries its code in front; the password itself is no code.
    const int a = isPasswordCommand(s) ? codePosition(s.left(2), rules) : codePosition(s, rules);
    // The position is 1-based and a code has two characters, so for "R10.9.1()" a is 1 and the STX
    // goes in at index 2, between "R1" and "0.9.1()".
    if (a > 0)
        s.insert(a + 1, STX);
    IecFrame out;
    out.frame = (s.startsWith("/R") ? QByteArray(1, STX) : QByteArray(1, SOH)) + s + ETX;
    // The start character stays out of the XOR, while the ETX is part of it.
    const quint8 bcc = xorBytes(out.frame.mid(1));
    // Limited to R1 and R3 reads of a meter that does not speak OBIS; writes and password commands
    // to the same meter still carry the check byte.
    const bool readWithoutBcc =
        isNoBccCode(rules.typek) && !rules.IsMeterOBIS &&
        (out.frame.contains(QByteArray("\x01R1\x02")) || out.frame.contains(QByteArray("\x01R3\x02")));
    if (readWithoutBcc) {
        // A read without BCC is kept as echo whatever the connection; other frames are kept just
        // for current loop, RS-485 or a line marked as echoing.
        out.keepAsEcho = true;
    } else {
        out.frame.append(char(bcc));
        out.keepAsEcho = rules.WithCLO || rules.With485 || rules.IsEcho;
    }
    return out;
}

QByteArray MakeBCCFrame(const QByteArray &text)
{
    // The STX is outside the XOR. For the text "A" the check byte is 0x41 ^ 0x03 = 0x42.
    const QByteArray body = text + ETX;
    return STX + body + char(xorBytes(body));
}

namespace {

struct BlockCheck
{
    bool complete = false; // an ETX with a character after it was found
    quint8 meter = 0;
    quint8 computed = 0;
};

// For SOH, "A", ETX, "B" the XOR is 0x41 ^ 0x03 = 0x42, which is "B", so the block matches.
BlockCheck scanBlock(const QByteArray &b, bool blanksCountZero)
{
    BlockCheck r;
    bool started = false;
    quint8 x = 0;
    for (qsizetype i = 0; i < b.size(); ++i) {
        const char c = b.at(i);
        // An ETX in last place does not end the block, because its check character has not
        // arrived.
        if (c == ETX && i + 1 < b.size()) {
            if (started)
                x ^= quint8(ETX);
            r.complete = true;
            r.meter = quint8(b.at(i + 1));
            break;
        }
        if (!started) {
            // The start character is skipped; a further SOH or STX inside the block is counted
            // like data.
            started = c == SOH || c == STX;
            continue;
        }
        if (!(blanksCountZero && c == ' '))
            x ^= quint8(c);
    }
    // A meter's blank is accepted as the check character for an XOR of zero.
    if (r.complete && r.meter == 0x20 && x == 0)
        x = 0x20;
    r.computed = x;
    return r;
}

void log(const DebugSink &debug, const QString &line)
{
    if (debug)
        debug(line);
}

} // namespace

bool CheckCRC(const QByteArray &block, bool adapterAnswer, const DebugSink &debug)
{
    // Must come before the scan, which would take the "e" of "endm" for the check character.
    if (adapterAnswer && block.contains(QByteArray(1, ETX) + "endm"))
        return true;
    const BlockCheck c = scanBlock(block, false);
    if (!c.complete)
        return false;
    log(debug, QStringLiteral("Status: CRC z licznika    : %1 [CheckCRC]").arg(c.meter));
    log(debug, QStringLiteral("Status: CRC wyliczone  [1]: %1 [CheckCRC]").arg(c.computed));
    return c.meter == c.computed || CheckCRCLZM(block, debug);
}

qsizetype firstBlockLength(const QByteArray &text)
{
    const qsizetype etx = text.indexOf(ETX);
    // Two more than the index of the ETX: with the ETX at index 2 and a character behind it, the
    // block is 4 long.
    return etx >= 0 && etx + 1 < text.size() ? etx + 2 : -1;
}

bool CheckCRCLZM(const QByteArray &block, const DebugSink &debug)
{
    const BlockCheck c = scanBlock(block, true);
    if (!c.complete)
        return false;
    log(debug, QStringLiteral("Status: CRC wyliczone  [2]: %1 [CheckCRCLZM]").arg(c.computed));
    return c.meter == c.computed;
}

// The packet is changed in place. It is untouched if SOH or ETX is missing, partly cut if the
// length is wrong, and reduced to its data once the length fits, even when the check then fails.
bool CheckPacketCRC(QByteArray &p, const DebugSink &debug)
{
    int n = 0;
    const qsizetype stx = p.indexOf(STX);
    if (stx >= 0) {
        bool ok = false;
        const int v = p.mid(stx + 1, 4).toInt(&ok);
        // A length field such as "-002" is no length: taken as 0, like a field that is no number.
        if (ok && v >= 0 && p.mid(stx + 1, 4).size() == 4) {
            n = v;
            log(debug, QStringLiteral("Status: FrameLength:%1 [CheckPacketCRC]").arg(n));
        }
    }
    if (!p.contains(SOH) || !p.contains(ETX)) {
        log(debug, QStringLiteral("Status: Niepełna ramka [CheckPacketCRC]"));
        return false;
    }
    log(debug, QStringLiteral("Status: Data1:%1 [CheckPacketCRC]").arg(QString::fromLatin1(p)));
    p = p.mid(p.indexOf(SOH) + 1);
    const qsizetype nextStx = p.indexOf(STX);
    // With n = 5, indexes 0 to 4 are data, 5 is the ETX and 6 the check character. An STX from
    // index 7 on starts something new and is cut off; an earlier one belongs to this packet.
    if (nextStx >= 0 && nextStx + 1 > n + 2) {
        p = p.left(nextStx);
        log(debug, QStringLiteral("Status: Data2:%1 [CheckPacketCRC]").arg(QString::fromLatin1(p)));
    }
    log(debug, QStringLiteral("Status: Length(data):%1 [CheckPacketCRC]").arg(p.size()));
    if (p.size() != n + 2) {
        log(debug, QStringLiteral("Status: Niezgodna długość ramki [CheckPacketCRC]"));
        return false;
    }
    const quint8 meterCheck = quint8(p.at(p.size() - 1));
    // Here the XOR covers the n data characters without the ETX, unlike the block check above.
    const quint8 computed = xorBytes(p.left(n));
    log(debug, QStringLiteral("Status: MeterCRC:=%1 [CheckPacketCRC]").arg(meterCheck));
    log(debug, QStringLiteral("Status: WyliczCRC:=%1 [CheckPacketCRC]").arg(computed));
    p = p.left(n);
    return meterCheck == computed;
}

QByteArray WrapTransparentText(const QByteArray &s, bool ndaEthTransparent, bool ndaModTransparent,
                               bool transparentActive)
{
    if (!transparentActive || (!ndaEthTransparent && !ndaModTransparent))
        return s;
    // If both transparent flags are set, the TCP prefixes win.
    const QByteArray whole = ndaEthTransparent ? "/X" : "EXTX";
    const QByteArray part = ndaEthTransparent ? "/Y" : "EXTY";
    const bool endsCrLf = s.size() >= 2 && s.endsWith("\r\n");
    // A text ending in CR LF does not end in CR, so the two cases exclude each other. "AB\r"
    // becomes "/XAB\r\n" over TCP, and "AB" without a line end becomes "/YAB\r\n". A lone "\r" is
    // too short and goes out as a part.
    const bool endsCr = s.size() >= 2 && s.endsWith('\r');
    if (endsCrLf)
        return whole + s.left(s.size() - 2) + "\r\n";
    if (endsCr)
        return whole + s.left(s.size() - 1) + "\r\n";
    return part + s + "\r\n";
}

} // namespace meter
