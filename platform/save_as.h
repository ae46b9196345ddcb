#pragma once

#include <QString>

#include <functional>

namespace platform {

// What became of a "save as": the file written, or why none was (nothing chosen, an overwrite
// declined, a refusal or a failure, in words that follow "nie zapisano pliku: ").
struct SavedAs
{
    QString path;
    QString why;
    bool saved() const { return !path.isEmpty(); }
};

// What a program's "save as" is made of: the dialog, the name the file gets, whether it asks before
// a file is replaced, how its boxes are titled and what writes the file.
struct SaveAsRequest
{
    // The file dialog: what it is for, where it opens, its filter and the suffix added to a name
    // chosen without one (none: the name is taken as typed).
    QString caption;
    QString folder;
    QString filter;
    QString defaultSuffix;
    // The name the file gets from the name chosen (an extension added to a name without one);
    // none: the name chosen.
    std::function<QString(const QString &chosen)> finalName;
    // Asks before a file of that name is replaced, naming it (overwriteQuestion()); "Nie" is what
    // Return, Escape and the box's close answer.
    bool askBeforeOverwrite = false;
    // The caption of the boxes (the program's title); empty: the kind's own.
    QString title;
    // The first line of the box that says why nothing was written ("Nie można zapisać
    // konfiguracji."); the file's name and the reason follow it.
    QString failedText;
    // Writes the file at the path given; false when that fails, with a message that names the file
    // and says why ("„<path>”: <why>.").
    std::function<bool(const QString &path, QString *error)> write;
    // The program's daily log: a box that says why nothing was written is a line of it too (the
    // box's text on one line); none: not logged.
    std::function<void(const QString &line)> log;
    // The line of that log that tells of the file written, from its path (configSavedLine()); none:
    // the program tells of it itself, or not at all.
    std::function<QString(const QString &path)> savedLine;
};

// The question asked before the file at path is replaced: "Plik „<path>” już istnieje. Czy go
// nadpisać?".
QString overwriteQuestion(const QString &path);

// Asks for a file in the dialog and writes it. What stands at the final name is looked at first:
// what cannot be replaced by a file (a folder, a FIFO, a socket, a device, a link to one of them, a
// link that leads nowhere) is said at once, by its path and what it is, and nothing is asked about
// it. Only a regular file (or a link to one) is asked about, where the request says so. Every
// refusal and failure is said in an error box; the result says what became of the save.
SavedAs saveAs(const SaveAsRequest &request);

} // namespace platform
