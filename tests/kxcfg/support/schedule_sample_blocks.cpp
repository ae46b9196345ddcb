/*
 * Packs a schedule entry into its block: fixed-width fields one after another, texts cut or
 * zero-filled to their width. The widths add up to 1024, so a change to one must be made up
 * elsewhere.
 */
#include "schedule_sample_blocks.h"

namespace kxtest {

namespace {

QByteArray field(const QByteArray &text, int width)
{
    // A text that fills its field has no zero byte after it.
    return text.left(width).leftJustified(width, '\0');
}

} // namespace

QByteArray scheduleBlock(const ScheduleSample &s)
{
    QByteArray b;
    // The flag is inverted: 0 marks an active entry.
    b.append(char(s.active ? 0 : 1));
    b.append(field(s.ftpAddress, 200));
    // High byte first: 2121 becomes 08 49.
    b.append(char(s.ftpPort >> 8)).append(char(s.ftpPort & 0xFF));
    b.append(field(s.ftpDir, 100));
    b.append(field(s.ftpUser, 64));
    b.append(field(s.ftpPass, 64));
    b.append(field(s.fileName, 64));
    b.append(char(s.addDateTime ? 1 : 0)).append(char(s.compress ? 1 : 0));
    b.append(field(s.script, 512));
    b.append(char(s.interface));
    b.append(field(s.meterNumber, 12));
    b.append(2, '\0');
    return b;
}

ScheduleSample sampleEntry(int n)
{
    ScheduleSample s;
    s.active = n != 3;
    s.interface = n == 4 ? 1 : 0;
    s.meterNumber = QByteArray::number(12345670 + n);
    s.fileName = "odczyt" + QByteArray::number(n);
    s.ftpPort = n == 2 ? 2121 : 21;
    s.addDateTime = n % 2 == 1;
    s.compress = n % 3 == 0;
    // "/?<meter>!" CR LF, a pause, the end.
    s.script = QByteArray("\x83\xE8\x03/?", 5) + s.meterNumber + QByteArray("!\r\n\xFF", 4);
    return s;
}

} // namespace kxtest
