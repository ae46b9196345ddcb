/*
 * Converts a schedule entry between its fixed-size block and a ScheduleEntry. The decoder and the
 * encoder go through the fields strictly in sequence, so both must keep the same order and the
 * same widths. Decoding refuses a short block, while encoding completes the block and reports what
 * did not fit or was missing through BlockProblems. The script travels as raw bytes; its text form
 * is the business of the reading script functions.
 */
#include "schedule_entry.h"

#include "block_bytes.h"
#include "reading_script.h"

#include <utility>

namespace kxcfg {

namespace {

// Field widths in the order the block holds them.
constexpr int ActiveWidth = 1;
// Text widths are one above the text limit, which leaves room for the closing zero byte.
constexpr int FtpAddressWidth = ScheduleTextLimits::FtpAddress + 1;
constexpr int FtpPortWidth = 2;
constexpr int FtpDirWidth = ScheduleTextLimits::FtpDir + 1;
constexpr int FtpUserWidth = ScheduleTextLimits::FtpUser + 1;
constexpr int FtpPassWidth = ScheduleTextLimits::FtpPass + 1;
constexpr int FileNameWidth = ScheduleTextLimits::FileName + 1;
constexpr int OptionWidth = 1;
constexpr int PortWidth = 1;
constexpr int MeterNumberWidth = ScheduleTextLimits::MeterNumber + 1;
constexpr int ReservedWidth = 2;

// A changed text limit or script size stops the build here instead of shifting the later fields.
static_assert(ActiveWidth + FtpAddressWidth + FtpPortWidth + FtpDirWidth + FtpUserWidth + FtpPassWidth +
                      FileNameWidth + 2 * OptionWidth + ScriptFieldSize + PortWidth + MeterNumberWidth +
                      ReservedWidth ==
                  ScheduleEntry::BlockSize,
              "the fields fill the block");

// The sum of all fields ahead of the password; a field added or moved before it must be changed
// here too, as the size check does not cover this.
constexpr int FtpPassOffset = ActiveWidth + FtpAddressWidth + FtpPortWidth + FtpDirWidth + FtpUserWidth;

// The flag is inverted: 0 means active. When read, any other value counts as inactive.
constexpr quint8 ActiveByte = 0;
constexpr quint8 InactiveByte = 1;
constexpr quint8 CurrentLoopByte = 1;
constexpr quint8 Rs485Byte = 0;

// A text field: the text and at least one zero byte after it.
QString readText(BlockReader &r, int width)
{
    // The cut to width - 1 holds the text to its limit even when the field has no zero byte at its
    // end.
    return r.text(width, true).left(width - 1);
}

void writeText(BlockWriter &w, const QString &text, int width, FieldRef field)
{
    w.text(text, width - 1, std::move(field));
    w.zeros(1);
}

} // namespace

std::optional<ScheduleEntry> decodeScheduleEntry(const QByteArray &block)
{
    // A longer block is accepted and its extra bytes are ignored.
    if (block.size() < ScheduleEntry::BlockSize)
        return std::nullopt;
    BlockReader r(block, 0);
    ScheduleEntry e;
    e.active = r.byte() == ActiveByte;
    e.ftpAddress = readText(r, FtpAddressWidth);
    const int port = r.word();
    // The erased value stands for a port that was never set, so the default is shown in its place.
    e.ftpPort = port == ScheduleEntry::ErasedFtpPort ? ScheduleEntry::DefaultFtpPort : port;
    e.ftpDir = readText(r, FtpDirWidth);
    e.ftpUser = readText(r, FtpUserWidth);
    e.ftpPass = readText(r, FtpPassWidth);
    e.fileName = readText(r, FileNameWidth);
    e.addDateTime = r.byte() != 0;
    e.compress = r.byte() != 0;
    e.script = r.bytes(ScriptFieldSize);
    // Only the value 1 selects the current loop; everything else reads as RS-485.
    e.port = r.byte() == CurrentLoopByte ? ScheduleEntry::Port::CurrentLoop : ScheduleEntry::Port::Rs485;
    e.meterNumber = readText(r, MeterNumberWidth);
    // The two reserved bytes are not read.
    return e;
}

QByteArray encodeScheduleEntry(const ScheduleEntry &e, BlockProblems *problems)
{
    BlockWriter w(problems);
    w.byte(e.active ? ActiveByte : InactiveByte);
    writeText(w, e.ftpAddress, FtpAddressWidth, KX_FIELD(e.ftpAddress));

    w.number(e.ftpPort.value_or(-1), FtpPortWidth, KX_FIELD(e.ftpPort)); // no number: 0, named

    writeText(w, e.ftpDir, FtpDirWidth, KX_FIELD(e.ftpDir));
    writeText(w, e.ftpUser, FtpUserWidth, KX_FIELD(e.ftpUser));
    writeText(w, e.ftpPass, FtpPassWidth, KX_FIELD(e.ftpPass));
    writeText(w, e.fileName, FileNameWidth, KX_FIELD(e.fileName));
    w.byte(e.addDateTime ? 1 : 0);
    w.byte(e.compress ? 1 : 0);

    // A missing or oversized script is reported but does not stop the encoding, so the problems of
    // later fields are gathered in the same pass.
    if (e.script.isEmpty()) {
        w.problem(KX_FIELD(e.script),
                  QStringLiteral("skrypt odczytu nie został odczytany z modułu ani wybrany"));
    } else if (e.script.size() > ScriptFieldSize) {
        w.problem(
            KX_FIELD(e.script),
            QStringLiteral("skrypt ma %1 bajtów, a mieści się %2").arg(e.script.size()).arg(ScriptFieldSize));
    }
    // Cut or padded with zeros to exactly the field size, because the port and the meter number
    // follow at fixed offsets.
    w.raw(e.script.left(ScriptFieldSize).leftJustified(ScriptFieldSize, '\0'));

    w.byte(e.port == ScheduleEntry::Port::CurrentLoop ? CurrentLoopByte : Rs485Byte);
    writeText(w, e.meterNumber, MeterNumberWidth, KX_FIELD(e.meterNumber));
    w.zeros(ReservedWidth);
    return w.bytes();
}

// The width includes the closing zero byte, so the span covers the whole field, not just the
// characters in use.
SecretSpan scheduleFtpPasswordSpan()
{
    return {FtpPassOffset, FtpPassWidth};
}

} // namespace kxcfg
