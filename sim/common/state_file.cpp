/*
 * Checks and parses the text form in which simulated modules keep their blocks. A simulator first
 * calls takeStateFile for the text, then hands it to parseStateText with its block count and size
 * rule, and wraps a refusal with notAStateFile to name the file. Parsing returns either the whole
 * map or nothing, so a caller can validate everything before it changes its own records.
 */
#include "state_file.h"

#include "platform/file_read.h"
#include "platform/message_text.h"
#include "platform/save_file.h"

#include <QList>

#include <algorithm>
#include <cctype>

namespace sim {

namespace {

QString blockNumber(int block)
{
    return QStringLiteral("%1").arg(block, 2, 16, QLatin1Char('0')).toUpper();
}

// True for empty text as well, so callers test the length themselves. The cast matters because
// isxdigit is undefined for a negative char.
bool hexDigits(const QByteArray &text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

bool takeStateFile(const QString &path, qint64 maxSize, std::optional<QByteArray> *text, QString *error)
{
    platform::FileReadError why;
    *text = platform::readTextFile(path, maxSize, &why);
    // A missing file is no error here: text stays empty and the path still has to pass the write
    // check below.
    if (!*text && why.kind != platform::FileReadError::Kind::Missing) {
        if (error)
            *error = why.message();
        return false;
    }
    // A file that is not there yet (a link that leads nowhere is refused here) is made by the first
    // write; one that is there is written anew beside itself.
    return platform::canWriteFile(path, error);
}

std::optional<std::map<int, QByteArray>>
parseStateText(const QByteArray &text, int blockCount, const std::function<StateBlockSize(int block)> &sizeOf,
               QString *why)
{
    std::map<int, QByteArray> blocks;
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Trimming also removes the carriage return of a CRLF line end. Skipped lines still count
        // in the line number that fail reports.
        const QByteArray line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const auto fail = [&](const QString &said) {
            if (why)
                *why = QStringLiteral("wiersz %1: %2").arg(i + 1).arg(said);
            return std::nullopt;
        };
        const qsizetype colon = line.indexOf(':');
        const QByteArray number = colon < 0 ? QByteArray() : line.left(colon).trimmed();
        if (number.isEmpty() || number.size() > 2 || !hexDigits(number))
            return fail(
                QStringLiteral("oczekiwano „NN: HEX” (numer bloku, dwukropek i bajty bloku szesnastkowo)"));
        // Cannot fail: one or two hex digits were checked above, so "C" and "0C" both give 12.
        const int block = number.toInt(nullptr, 16);
        if (block >= blockCount)
            return fail(QStringLiteral("nie ma bloku %1 (bloki od 00 do %2)")
                            .arg(blockNumber(block), blockNumber(blockCount - 1)));
        QByteArray hex = line.mid(colon + 1);
        hex.replace(' ', "").replace('\t', "");
        // Must come before fromHex, which silently skips characters that are not hex digits.
        if (hex.size() % 2 != 0 || !hexDigits(hex))
            return fail(
                QStringLiteral("bajty bloku %1 nie są zapisane szesnastkowo").arg(blockNumber(block)));
        const QByteArray bytes = QByteArray::fromHex(hex);
        const StateBlockSize size = sizeOf(block);
        // With least 72, a closed block takes 72 bytes only, while an open one also takes 80.
        if (size.open ? bytes.size() < size.least : bytes.size() != size.least)
            return fail(QStringLiteral("blok %1 musi mieć %2%3 B, a ma %4 B")
                            .arg(blockNumber(block), size.open ? QStringLiteral("co najmniej ") : QString())
                            .arg(size.least)
                            .arg(bytes.size()));
        // When a block number occurs twice, the later line wins.
        blocks[block] = bytes;
    }
    return blocks;
}

// Adds the closing full stop itself, so why comes without one.
QString notAStateFile(const QString &path, const QString &why)
{
    return QStringLiteral("%1: %2.").arg(platform::quotedPath(path), why);
}

} // namespace sim
