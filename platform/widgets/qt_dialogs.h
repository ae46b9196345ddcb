#pragma once

#include "platform/dialogs.h"

class QDialog;
class QWidget;

namespace platform {

// Qt's dialogs. A program shows one box at a time, whichever service object asked for it: a box
// (message, notification, input box, file dialog) asked for while another is shown or waiting
// waits its turn, first asked first shown, and comes up in front of the program's windows with
// the keyboard focus once the one before it has been answered, so that Return answers each in
// turn. A box belongs to the window that names itself its owner (DialogOwner, when it was asked),
// else to the active window, else to the program's main window; each is wide enough for its
// whole title, as are the boxes the toolkit shows by itself, titled as the programs' boxes are. The
// file dialogs are Qt's own, never the desktop's, tell a file's icon and type from its name alone
// (NameOnlyIconProvider), list sizes, times and types in Polish (PolishFileColumns), delete no file,
// and take any name typed in an open dialog: what is wrong with it the program's reader says in its
// own box, naming the file whole, never the dialog's "Brak pliku." under a bare name.
class QtDialogs : public Dialogs
{
public:
    // Makes Qt's dialogs the service used when none is installed (every program's main), and
    // watches the boxes the toolkit shows by itself (once a QApplication exists).
    static void installAsDefault();

    // Shown in its turn; returns once it has been answered (or closed by closeQuestions()).
    int message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                MsgButtons defaultButton = 0) override;
    // Waits its turn behind the boxes asked for before it; returns at once.
    void notify(const QString &text, MsgKind kind, const QString &caption) override;
    bool input(const QString &caption, const QString &prompt, QString &value, bool password) override;
    QString openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder, const QString &filter,
                         const QString &defaultSuffix, bool confirmOverwrite) override;
    // Closes the question shown now and drops the questions still waiting their turn (they are
    // never shown): each message() of them returns mrNone. Boxes with OK alone, input boxes and
    // file dialogs stay.
    void closeQuestions() override;
};

// Runs a dialog of the program's own (a window of its kind, not a box of the service) modally,
// once no box of the service is shown or waiting: it never comes up over a box nor takes a box's
// keys. The boxes it asks for while it is open come up over it. Its exec()'s result.
int execInTurn(QDialog &dialog);

// Shows a window of the program's own that an operation brings up (the event-log viewer a read
// fills) in front of the program's windows with the keyboard, once no box of the service is shown or
// waiting: at once when none is, else once the last of them has been answered, those asked for
// meanwhile included. It never comes up over a box or beside it, nor takes a box's keys. A hidden
// window comes up as showOverOwner() places it; asked for again while it waits, it comes up once; one
// gone by then is left alone.
void showInTurn(QWidget *window);

// Makes a box at least wide enough for its whole title under a window manager (wholeTitleWidth),
// as far as its screen allows; its own layout keeps that width whenever it sizes itself anew.
void fitTitle(QDialog &box);

} // namespace platform
