#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <map>
#include <optional>

namespace sim {

// The state file of a simulated module (--state): one line "NN: HEX" per block it keeps, the block's
// number in hexadecimal, a colon and the block's bytes in hexadecimal (blanks between them are
// allowed); blank lines and lines begun by "#" say nothing. The simulators keep their blocks there
// between runs and refuse, alike and in Polish, a file they cannot take.

// Reads the state file a simulator is given, as it starts: its text, or none when there is no file
// yet (the first write makes it). False, with a message that names the file, for anything but a
// regular text file of at most maxSize bytes (a FIFO or a device is never opened: nothing blocks,
// nothing grows without bound) and for a file that could never be written where it is named (a folder
// of the system, a missing folder, a link that leads nowhere).
bool takeStateFile(const QString &path, qint64 maxSize, std::optional<QByteArray> *text, QString *error);

// The sizes a block of a module may have: exactly least bytes, or, when open, any size from least.
struct StateBlockSize
{
    qsizetype least = 0;
    bool open = false;
};

// The blocks a state text holds, by number. nullopt, with why ("wiersz 3: blok 0C musi mieć 72 B, a ma
// 2 B"), at the first line that is no block of the module: blocks 00 up to blockCount - 1, each of the
// size sizeOf gives.
std::optional<std::map<int, QByteArray>>
parseStateText(const QByteArray &text, int blockCount, const std::function<StateBlockSize(int block)> &sizeOf,
               QString *why);

// A state file refused for its text: "„<path>”: <why>."
QString notAStateFile(const QString &path, const QString &why);

} // namespace sim
