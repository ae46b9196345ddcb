#include "kx_sample_blocks.h"

namespace sim {

Bytes &Bytes::u8(int v)
{
    m_bytes.append(static_cast<char>(v & 0xFF));
    return *this;
}

Bytes &Bytes::u16(int v)
{
    return u8(v >> 8).u8(v);
}

Bytes &Bytes::u32(quint32 v)
{
    return u16(static_cast<int>(v >> 16)).u16(static_cast<int>(v & 0xFFFF));
}

Bytes &Bytes::text(const char *latin1, int width)
{
    const QByteArray t = QByteArray(latin1).left(width);
    m_bytes.append(t);
    return zeros(width - int(t.size()));
}

Bytes &Bytes::zeros(int n)
{
    m_bytes.append(n, '\0');
    return *this;
}

Bytes &Bytes::hex(const char *text)
{
    m_bytes.append(QByteArray::fromHex(QByteArray(text).replace(' ', "")));
    return *this;
}

QByteArray Bytes::padded(int size) const
{
    QByteArray b = m_bytes;
    if (b.size() < size)
        b.append(size - b.size(), '\0');
    return b;
}

namespace {

constexpr int Size = 128;
constexpr int EntrySize = 1024;

bool isRoru(int firmware)
{
    return firmware >= 100 && firmware <= 499;
}

// The largest packet the module's firmware takes: 2048 bytes from ROr-u 3.00, VA-1/ZO-3 11.00 and
// KXqm 21.00 on (up to the next generation of each), 1372 before.
int packetLimit(int firmware)
{
    const bool large = (firmware >= 300 && firmware <= 499) || (firmware >= 1100 && firmware <= 1199) ||
                       (firmware >= 2100 && firmware <= 2199);
    return large ? 2048 : 1372;
}

// A ROr-u from 3.00 on whose serial number is above 100000 is built without the CLO port.
bool withoutClo(int firmware, quint32 serialNumber)
{
    return isRoru(firmware) && firmware > 300 && serialNumber > 100000;
}

QByteArray block01(int firmware)
{
    const bool csd = firmware == 105; // one module works in a CSD window
    return Bytes()
        .u8(csd ? 2 : 0)
        .text("1234", 8)
        .text(firmware >= 2000 ? "m2m.plus" : "internet.test", 30)
        .text("gprs", 20)
        .text("gprs", 20)
        .hex("08 08 08 08")
        .hex(firmware == 1000 ? "00 00 00 00" : "08 08 04 04")
        .u16(5000)
        .u8(3)
        .u16(600)
        .u8(1)
        .text("haslo", 10)
        .u16(10000)
        .u8(5)
        .padded(Size);
}

QByteArray block02(int firmware)
{
    if (firmware < 1000) {
        Bytes b;
        b.hex("C2 92 FB 64").u16(80).u8(24);
        b.u16(50).u8(1).u8(13).u8(0).u16(15); // pulses of 50 ms, positive, every 15 minutes
        b.hex("08 00 10 1E");                 // CSD window 08:00 - 16:30
        b.u8(1).u8(3).u8(15);                 // restart at 03:15
        b.u8(firmware >= 101 ? 1 : 0);        // NTP
        if (firmware < 104) {
            // What the window writes there for a module that does not read it.
            b.u8(0).u8(13).u8(0);
            return b.padded(Size);
        }
        b.u8(1).u8(4).u8(45);
        b.text("+48", 6);
        b.text("+48601234567", 16).zeros(16).text("+48501111222", 16);
        return b.padded(Size);
    }
    Bytes b;
    b.hex("C2 92 FB 64").u16(80).u8(24);
    const bool meter = firmware >= 2000; // the KXqm takes its time from the meter
    b.u8(meter ? 1 : 0).u8(0).u8(1).u8(2).u8(5).zeros(2);
    b.hex("08 00 10 1E").u8(1).u8(3).u8(15);
    b.u8(firmware == 1101 ? 1 : 0); // NTP
    return b.padded(Size);
}

QByteArray block03(int firmware, quint32 serialNumber)
{
    Bytes b;
    if (firmware < 1000) {
        b.u16(8080).u16(2222);
        if (withoutClo(firmware, serialNumber))
            b.u8(0x2C); // no such port: off (8N1, 9600 Bd)
        else
            b.u8(firmware < 104 ? 0x0D : 0x2D); // on, 8N1, 600 / 9600 Bd
        b.u16(2223).u8(0x63);                   // on, 7E1, 4800 Bd, active in CSD
        b.u16(1024).u16(100);
        return b.padded(Size);
    }
    b.u16(80).zeros(3).u16(2223);
    // Packets as large as the firmware takes.
    if (firmware >= 2000)
        b.u8(0x2F).u16(packetLimit(firmware)).u16(200); // on, 8E1, 9600 Bd
    else
        b.u8(0x2B).u16(packetLimit(firmware)).u16(100); // on, 7E1, 9600 Bd
    return b.padded(Size);
}

QByteArray block04(int firmware)
{
    if (firmware < 104 || firmware >= 1000)
        return QByteArray(Size, '\0');
    // Days 1 and 15, Monday to Friday, from 02:30 every hour.
    return Bytes().u32(0x00004001).u8(0x1F).u32(9000).u32(3600).padded(Size);
}

// A schedule entry not in use: switched off, no FTP server (its port the FTP port), no script, the
// meter on RS-485.
QByteArray unusedEntry()
{
    return Bytes().u8(1).zeros(200).u16(21).padded(EntrySize);
}

} // namespace

QByteArray sampleBlock(int firmware, int block, quint32 serialNumber)
{
    const bool known =
        isRoru(firmware) || (firmware >= 1000 && firmware <= 1199) || (firmware >= 2000 && firmware <= 2199);
    const bool entry = block >= 5 && block <= 12;
    if (!known)
        return QByteArray(entry ? EntrySize : Size, '\0');
    switch (block) {
    case 1: return block01(firmware);
    case 2: return block02(firmware);
    case 3: return block03(firmware, serialNumber);
    case 4: return block04(firmware);
    default: break;
    }
    // Only a ROr-u from 1.04 on has the schedule entries.
    return entry && isRoru(firmware) && firmware >= 104 ? unusedEntry()
                                                        : QByteArray(entry ? EntrySize : Size, '\0');
}

} // namespace sim
