#pragma once

#include <QString>

// How messages put a path and end a sentence, alike in every program.
namespace platform {

// A path as a message names it: in its native form between Polish quotes („/dane/Moje pliki/a.kxms”),
// so that a name with blanks or a colon reads as one.
QString quotedPath(const QString &path);

// The text with a full stop at its end, unless it already ends a sentence (".", "!", "?") or is
// empty. Surrounding white space goes.
QString sentence(const QString &text);
// The text as a part of a longer sentence: without the full stop it may end with, nor surrounding
// white space.
QString clause(const QString &text);

// A box's text as a line of a log: its lines joined by blanks (an empty line adds none).
QString logLine(const QString &text);

// A message of the file layer that begins with the file's path ("<path>: <why>", as
// FileReadError::message() and writeFileAtomically() say it), as a box shows it: the path quoted
// and a full stop at its end.
QString fileMessageText(const QString &message, const QString &path);

// What the programs' daily logs say of a configuration file written or loaded whole, the same in
// every program: "Konfigurację zapisano w pliku „<path>”." and "Konfigurację wczytano z pliku
// „<path>”.".
QString configSavedLine(const QString &path);
QString configLoadedLine(const QString &path);

} // namespace platform
