/*
 * Routes the program's message, input and file boxes to one replaceable service and works out
 * their window titles. dialogs() returns the service set by setDialogs(), else the default one,
 * else a fallback that only logs. DialogRecorder puts itself in the first place for its lifetime,
 * records each call and answers from prepared queues. DialogOwner and DialogKeepClear are nested
 * scopes whose innermost values the recorder stores with each entry. All this state is in plain
 * globals without a lock.
 */
#include "dialogs.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>

#include <utility>

namespace platform {

namespace {

// Neither pointer is owned: a service must outlive its registration, and passing null to its
// setter removes it.
Dialogs *g_service = nullptr;
Dialogs *g_default = nullptr;

// Without a window system: every message is logged and answered as cancelled.
class LoggedDialogs : public Dialogs
{
public:
    int message(const QString &text, MsgKind kind, MsgButtons, const QString &caption, MsgButtons) override
    {
        qWarning().noquote() << messageWindowTitle(kind, caption) << ":" << text;
        return mrCancel;
    }
    void notify(const QString &text, MsgKind kind, const QString &caption) override
    {
        qWarning().noquote() << messageWindowTitle(kind, caption) << ":" << text;
    }
    bool input(const QString &, const QString &, QString &, bool) override { return false; }
    QString openFileName(const QString &, const QString &, const QString &) override { return {}; }
    QString saveFileName(const QString &, const QString &, const QString &, const QString &, bool) override
    {
        return {};
    }
};

} // namespace

namespace {

QString g_programTitle;
QString g_programShortName;

// A box offers a choice when it has more than one button.
bool offersChoice(MsgButtons buttons)
{
    // Clearing the lowest set bit leaves something only when two or more are set, so no button and
    // one button both give false.
    return (buttons & (buttons - 1)) != 0;
}

// What a box answers for one of its buttons; mrNone for none.
int resultOf(MsgButtons button)
{
    constexpr std::pair<MsgButton, ModalResult> kResults[] = {
        {mbYes, mrYes},     {mbNo, mrNo},       {mbOK, mrOk},         {mbCancel, mrCancel},
        {mbAbort, mrAbort}, {mbRetry, mrRetry}, {mbIgnore, mrIgnore},
    };
    // Compares for equality, so a mask of several buttons matches none of them and gives mrNone.
    for (const auto &[ours, result] : kResults) {
        if (button == ours)
            return result;
    }
    return mrNone;
}

} // namespace

void setProgramTitle(const QString &title)
{
    g_programTitle = title;
}

QString programTitle()
{
    return g_programTitle.isEmpty() ? QCoreApplication::applicationName() : g_programTitle;
}

void setProgramShortName(const QString &name)
{
    g_programShortName = name;
}

QString programShortName()
{
    // The application's file path is only available once the application object exists; before
    // that the name stays empty.
    if (!g_programShortName.isEmpty() || !QCoreApplication::instance())
        return g_programShortName;
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

QString dialogWindowTitle(const QString &caption)
{
    const QString name = programShortName();
    // A caption that merely repeats the program's name adds nothing, so the short name stands
    // alone. With the short name "kx", "Błąd" becomes "kx – Błąd".
    if (caption.isEmpty() || caption == programTitle() || caption == name)
        return name.isEmpty() ? caption : name;
    if (name.isEmpty())
        return caption;
    return name + QStringLiteral(" – ") + caption;
}

QString messageWindowTitle(MsgKind kind, const QString &caption)
{
    // A caption equal to the program title counts as none given, so the kind's own caption is used
    // instead.
    if (!caption.isEmpty() && caption != programTitle())
        return dialogWindowTitle(caption);
    return dialogWindowTitle(kind == MsgKind::Custom ? QString() : captionOf(kind));
}

QString captionOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning: return QStringLiteral("Ostrzeżenie");
    case MsgKind::Error: return QStringLiteral("Błąd");
    case MsgKind::Information: return QStringLiteral("Informacja");
    case MsgKind::Confirmation: return QStringLiteral("Potwierdzenie");
    case MsgKind::Custom: break;
    }
    return programTitle();
}

namespace {

DialogOwner *g_owner = nullptr;
DialogKeepClear *g_keepClear = nullptr;

} // namespace

// Links itself in front of the scope that was current. Scopes must end in the reverse order of
// their creation, or the global would be left pointing at one already destroyed.
DialogKeepClear::DialogKeepClear(const QRect &screenArea) : m_area(screenArea), m_outer(g_keepClear)
{
    g_keepClear = this;
}

DialogKeepClear::~DialogKeepClear()
{
    g_keepClear = m_outer;
}

QRect DialogKeepClear::current()
{
    return g_keepClear ? g_keepClear->m_area : QRect();
}

// Same nesting as DialogKeepClear, and the same rule on the order of destruction.
DialogOwner::DialogOwner(QWidget *window) : m_window(window), m_outer(g_owner)
{
    g_owner = this;
}

DialogOwner::~DialogOwner()
{
    g_owner = m_outer;
}

QWidget *DialogOwner::current()
{
    return g_owner ? g_owner->m_window : nullptr;
}

// Chosen anew on every call; a reference kept by a caller would miss a service set later.
Dialogs &dialogs()
{
    static LoggedDialogs logged;
    return g_service ? *g_service : g_default ? *g_default : logged;
}

void setDefaultDialogs(Dialogs *service)
{
    g_default = service;
}

void setDialogs(Dialogs *service)
{
    g_service = service;
}

// ---------------------------------------------------------------------------------------------
// DialogRecorder

DialogRecorder::DialogRecorder()
{
    // Recorders can nest: each puts back the service it found. A service set by setDialogs()
    // during its life is therefore replaced when it goes.
    m_previous = g_service;
    g_service = this;
}

DialogRecorder::~DialogRecorder()
{
    g_service = m_previous;
}

void DialogRecorder::record(const Entry &e)
{
    Entry recorded = e;
    recorded.owner = DialogOwner::current();
    recorded.keepClear = DialogKeepClear::current();
    m_entries.append(recorded);
    // Runs after the entry is stored and before an answer is looked for, so the callback can still
    // queue the answer or call closeQuestions(). It gets the local copy, which stays valid if
    // further boxes make the list grow.
    if (onEntry)
        onEntry(recorded);
}

int DialogRecorder::message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                            MsgButtons defaultButton)
{
    // The position the entry is about to get. It is noted as open before record(), because
    // closeQuestions() may be called from within the callback.
    const qsizetype index = m_entries.size();
    const bool question = offersChoice(buttons);
    if (question)
        m_openQuestions.append(index);
    Entry entry{Type::Message, kind, caption.isEmpty() ? captionOf(kind) : caption, text, buttons, {}, {}};
    entry.defaultButton = defaultButton & buttons;
    record(entry);
    if (question)
        m_openQuestions.removeAll(index);
    // A question closed meanwhile is answered mrNone and leaves the prepared answers for later
    // boxes.
    if (m_entries.value(index).closed)
        return mrNone;
    if (!messageAnswers.empty()) {
        const int a = messageAnswers.front();
        messageAnswers.pop_front();
        return a;
    }
    // With no prepared answer the default button decides, if the box has it: Yes and No with No as
    // default gives mrNo, without a default mrYes.
    if (const int answer = resultOf(defaultButton & buttons); answer != mrNone)
        return answer;
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbYes)
        return mrYes;
    if (buttons & mbRetry)
        return mrRetry;
    return mrOk;
}

// Marks the questions whose message() call is still running, which then return mrNone. Boxes with
// a single button are not among them.
void DialogRecorder::closeQuestions()
{
    for (const qsizetype index : std::as_const(m_openQuestions)) {
        if (index < m_entries.size())
            m_entries[index].closed = true;
    }
    m_openQuestions.clear();
}

void DialogRecorder::notify(const QString &text, MsgKind kind, const QString &caption)
{
    record({Type::Notify, kind, caption.isEmpty() ? captionOf(kind) : caption, text, mbOK, {}, {}});
}

bool DialogRecorder::input(const QString &caption, const QString &prompt, QString &value, bool)
{
    record({Type::Input, MsgKind::Custom, caption, prompt, 0, {}, {}});
    if (inputAnswers.empty())
        return false;
    const std::optional<QString> a = inputAnswers.front();
    inputAnswers.pop_front();
    // An entry without a value stands for a cancelled box: it is used up, and value is left as it
    // was.
    if (!a)
        return false;
    value = *a;
    return true;
}

QString DialogRecorder::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    record({Type::OpenFile, MsgKind::Custom, caption, {}, 0, folder, filter});
    if (fileAnswers.empty())
        return {};
    const QString a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

QString DialogRecorder::saveFileName(const QString &caption, const QString &folder, const QString &filter,
                                     const QString &, bool)
{
    record({Type::SaveFile, MsgKind::Custom, caption, {}, 0, folder, filter});
    // Shares its queue with openFileName(), so answers must be queued in the order of the calls.
    // An empty queue acts as cancelled.
    if (fileAnswers.empty())
        return {};
    const QString a = fileAnswers.front();
    fileAnswers.pop_front();
    return a;
}

QStringList DialogRecorder::texts() const
{
    QStringList out;
    for (const Entry &e : m_entries) {
        if (e.type == Type::Message || e.type == Type::Notify)
            out << e.text;
    }
    return out;
}

} // namespace platform
