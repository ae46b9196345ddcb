/*
 * Gives each configuration block its record size and its factory contents. A factory image starts
 * as zeros of exactly that size, and the field writers then fill in place, so the image must keep
 * its length throughout. Family and firmware pick between layouts where these differ.
 */
#include "gsm_sim_records.h"

namespace sim::gsmrec {

int blockSize(quint8 block, Family family, int firmware)
{
    const bool kx = family == Family::KX;
    switch (block) {
    case Version: return 39;
    case Status: return 86;
    case Token: return 13;
    // This is the one size that depends on the firmware, and only for XJ: 102 gives 58 bytes, 103
    // gives 59.
    case Config: return kx ? 61 : (firmware <= 102 ? 58 : 59);
    case Apn: return 73;
    case TcpPorts: return 8;
    case Security: return 37;
    case Schedule: return 4;
    case Ping: return 135;
    case Phonebook: return 136;
    case IpBook: return 21;
    case Period: return 4;
    case TimeServer: return kx ? 72 : 69;
    case DataServer: return 240;
    case Restart: return 3;
    case Serial: return 9;
    default: return 0;
    }
}

QByteArray textOf(const QByteArray &field)
{
    const qsizetype zero = field.indexOf('\0');
    return zero < 0 ? field : field.left(zero);
}

// As many bytes are replaced as are put in, so later offsets hold as long as the field lies inside
// the image. Text that fills the width has no closing zero, which textOf() accepts.
void putText(QByteArray &image, int offset, int width, const QByteArray &text)
{
    QByteArray t = text.left(width);
    t.append(width - t.size(), '\0');
    image.replace(offset, width, t);
}

// 2222 is 0x08AE and is stored as AE 08.
void putU16(QByteArray &image, int offset, quint16 value)
{
    image[offset] = char(value & 0xFF);
    image[offset + 1] = char(value >> 8);
}

QByteArray factoryImage(quint8 block, Family family, int firmware)
{
    const bool kx = family == Family::KX;
    QByteArray b(blockSize(block, family, firmware), '\0');
    switch (block) {
    case Version:
        putText(b, 0, 16, kx ? "ZO-3/GSM" : "JQ-3/GSM");
        // Firmware 103 becomes the bytes 1 and 3, and 1200 becomes 12 and 0.
        b[16] = char(firmware / 100);
        b[17] = char(firmware % 100);
        putText(b, 18, 12, "Mar 16 2026");
        putText(b, 30, 9, "10:00:00");
        break;
    case Status:
        b[0] = 3; // logged in to GPRS
        putText(b, 2, 32, "Zalogowany do GPRS");
        putText(b, 66, 16, "-71 dBm");
        b.replace(82, 4, QByteArray::fromHex("0a141e28")); // 10.20.30.40
        break;
    case Token: putText(b, 0, 13, "1234567890123"); break;
    case Config:
        if (kx) {
            b[0] = 1;           // work mode "GPRS"
            putU16(b, 3, 4800); // meter speed
        }
        break;
    case Apn: putText(b, 0, 31, "internet"); break;
    case TcpPorts:
        putU16(b, 0, 2222);
        putU16(b, 2, 10080);
        putU16(b, 4, 512);
        putU16(b, 6, 100);
        break;
    case Security:
        putText(b, 0, 11, "          ");
        putText(b, 11, 5, "0000");
        break;
    // This replaces the whole image, so the literal must have the 4 bytes blockSize() gives.
    case Schedule: b = QByteArray::fromHex("00010100"); break;
    case Ping:
        putU16(b, 1, 600);
        putU16(b, 3, 3);
        break;
    case Period: putU16(b, 0, kx ? 30 : 10); break;
    case TimeServer: {
        // The KX record has one byte before the server name, which moves name, port and hour up by
        // one: the port is at 66 instead of 65.
        const int at = kx ? 1 : 0;
        putText(b, at, 65, "pool.ntp.org");
        putU16(b, at + 65, 123);
        b[at + 67] = 3; // synchronised at 03:00
        if (kx)
            b[70] = 1; // UTC+1
        break;
    }
    case DataServer:
        putU16(b, 65, 5056);
        putU16(b, 132, 5056);
        break;
    case Restart: b = QByteArray::fromHex("010000"); break;
    case Serial: putText(b, 0, 9, "26031601"); break;
    // Blocks without a case stay all zeros, and those without a record come back empty.
    default: break;
    }
    return b;
}

} // namespace sim::gsmrec
