#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <optional>

class QWidget;

namespace platform {

// The kinds of message dialogs; each has its own icon and caption.
enum class MsgKind { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message dialog, combinable.
enum MsgButton : unsigned {
    mbYes = 1u << 0,
    mbNo = 1u << 1,
    mbOK = 1u << 2,
    mbCancel = 1u << 3,
    mbAbort = 1u << 4,
    mbRetry = 1u << 5,
    mbIgnore = 1u << 6,
};
using MsgButtons = unsigned;

// What a dialog returns (its modal result).
enum ModalResult : int {
    mrNone = 0,
    mrOk = 1,
    mrCancel = 2,
    mrAbort = 3,
    mrRetry = 4,
    mrIgnore = 5,
    mrYes = 6,
    mrNo = 7,
};

// The caption of a message dialog of the given kind; a Custom message has the program's title.
QString captionOf(MsgKind kind);
// The program's title as its users know it (its main window's title); until it is set, the
// application name.
void setProgramTitle(const QString &title);
QString programTitle();
// The program's short name (KXCFG, XJGSMCFG, PRVB); until it is set, the executable's file name.
void setProgramShortName(const QString &name);
QString programShortName();
// The title of a dialog's window, so that a box shown over the launcher (which docks several
// programs) names the program that raised it, and short enough that a window manager shows it
// whole: the program's short name, then what the dialog is for ("KXCFG – Hasło"). The program's
// title and version belong to its main window; a caption that is the program's title adds
// nothing ("KXCFG").
QString dialogWindowTitle(const QString &caption);
// The title of a message box of the given kind: its own caption, or the kind's where none is
// given or the one given is the program's title ("XJGSMCFG – Błąd"); a Custom message without
// one is titled with the short name alone.
QString messageWindowTitle(MsgKind kind, const QString &caption);

// While it lives, the dialogs asked for belong to window: they open over it and keep it in front
// of the program's other windows. A secondary window (a viewer) whose buttons ask for a file or
// tell a result names itself so; without it a box belongs to the active window, else to the main
// window, which would come up over the viewer. Scopes nest, the innermost names the owner.
class DialogOwner
{
public:
    explicit DialogOwner(QWidget *window);
    ~DialogOwner();
    DialogOwner(const DialogOwner &) = delete;
    DialogOwner &operator=(const DialogOwner &) = delete;
    // The window of the innermost scope, else nullptr.
    static QWidget *current();

private:
    QWidget *m_window;
    DialogOwner *m_outer;
};

// While it lives, the boxes asked for stand clear of this part of the screen (a window of another
// program that the box speaks of, with its frame), so that both can be read. Scopes nest, the
// innermost counts.
class DialogKeepClear
{
public:
    explicit DialogKeepClear(const QRect &screenArea);
    ~DialogKeepClear();
    DialogKeepClear(const DialogKeepClear &) = delete;
    DialogKeepClear &operator=(const DialogKeepClear &) = delete;
    // The area of the innermost scope, else a null rectangle.
    static QRect current();

private:
    QRect m_area;
    DialogKeepClear *m_outer;
};

// Every message box, input box and file dialog of the programs goes through this service, so
// that tests can answer them, and so that a program shows one box at a time (a box asked for while
// another is shown waits its turn). Programs use QtDialogs; tests install a DialogRecorder.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A modal message dialog; the caption is the kind's unless one is given. mrNone when the box
    // was closed by closeQuestions(). defaultButton (one of buttons) is what Return, Escape and
    // the box's own close answer: a question that would break work off names the answer that
    // lets the work go on, so that a reflex key never ends it. Without one the toolkit chooses.
    virtual int message(const QString &text, MsgKind kind, MsgButtons buttons = mbOK,
                        const QString &caption = {}, MsgButtons defaultButton = 0) = 0;
    // Closes the questions open now (message boxes offering a choice, not a plain OK), and drops
    // those still waiting their turn, never shown: the operation they asked about has ended, so
    // only its result is to be shown. Their message() returns mrNone. A box with OK alone stays.
    virtual void closeQuestions() {}
    // Shows an OK-only message after the current handler has finished (never from inside a
    // protocol handler while bytes may arrive), in its turn, and returns at once.
    virtual void notify(const QString &text, MsgKind kind, const QString &caption = {}) = 0;
    // An input box; false when cancelled, else value holds the answer.
    virtual bool input(const QString &caption, const QString &prompt, QString &value,
                       bool password = false) = 0;
    // File dialogs; an empty result means cancelled. A save dialog asks before it names an
    // existing file unless confirmOverwrite is false (the caller asks itself).
    virtual QString openFileName(const QString &caption, const QString &folder, const QString &filter) = 0;
    virtual QString saveFileName(const QString &caption, const QString &folder, const QString &filter,
                                 const QString &defaultSuffix = {}, bool confirmOverwrite = true) = 0;
};

// The service installed, else the default one (the programs' Qt dialogs, see
// platform/widgets/qt_dialogs.h), else one that logs every message and answers it as cancelled.
Dialogs &dialogs();
// Installs a service (nullptr: the default again). The caller keeps ownership.
void setDialogs(Dialogs *service);
// The service used when none is installed. The caller keeps ownership.
void setDefaultDialogs(Dialogs *service);

// Records every dialog and answers from queues (or with defaults: for messages the default button
// named, as a technician pressing Return would, else the first of OK, Yes, Retry; cancelled for
// input and file dialogs). Installs itself while it lives.
class DialogRecorder : public Dialogs
{
public:
    enum class Type { Message, Notify, Input, OpenFile, SaveFile };
    struct Entry
    {
        Type type;
        MsgKind kind = MsgKind::Custom;
        QString caption;
        QString text; // message text or input prompt
        MsgButtons buttons = 0;
        QString folder; // file dialogs: the initial folder and the filter
        QString filter;
        bool closed = false;          // a question closed by closeQuestions() before it was answered
        QWidget *owner = nullptr;     // the window a DialogOwner named when it was asked
        QRect keepClear{};            // the area a DialogKeepClear named when it was asked
        MsgButtons defaultButton = 0; // messages: the button Return answers, when one was named
    };

    DialogRecorder();
    ~DialogRecorder() override;

    int message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                MsgButtons defaultButton = 0) override;
    void notify(const QString &text, MsgKind kind, const QString &caption) override;
    bool input(const QString &caption, const QString &prompt, QString &value, bool password) override;
    QString openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder, const QString &filter,
                         const QString &defaultSuffix, bool confirmOverwrite) override;
    // A question still "open" (its onEntry call under way) is closed: it is marked closed and its
    // message() returns mrNone instead of the next answer.
    void closeQuestions() override;

    // Answers, used in order.
    std::deque<int> messageAnswers;
    std::deque<std::optional<QString>> inputAnswers; // nullopt: cancelled
    std::deque<QString> fileAnswers;
    // Called for every message (after recording), e.g. to act while a dialog is "open".
    std::function<void(const Entry &)> onEntry;

    const QList<Entry> &entries() const { return m_entries; }
    QStringList texts() const; // the texts of messages and notifications
    bool contains(const QString &text) const { return texts().contains(text); }
    void clear()
    {
        m_entries.clear();
        m_openQuestions.clear();
    }

private:
    void record(const Entry &e);
    QList<Entry> m_entries;
    // The entries of the questions being asked now (indexes), innermost last.
    QList<qsizetype> m_openQuestions;
    Dialogs *m_previous = nullptr;
};

} // namespace platform
