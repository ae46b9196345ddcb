#include "dialogs.h"

#include "time_source.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace platform {

namespace {

Dialogs *g_service = nullptr;

QWidget *parentWindow()
{
    return qobject_cast<QApplication *>(QCoreApplication::instance()) ? QApplication::activeWindow()
                                                                     : nullptr;
}

QMessageBox::Icon iconOf(MsgKind kind)
{
    switch (kind) {
    case MsgKind::Warning: return QMessageBox::Warning;
    case MsgKind::Error: return QMessageBox::Critical;
    case MsgKind::Information: return QMessageBox::Information;
    case MsgKind::Confirmation: return QMessageBox::Question;
    case MsgKind::Custom: break;
    }
    return QMessageBox::NoIcon;
}

struct ButtonMap
{
    MsgButton ours;
    QMessageBox::StandardButton qt;
    ModalResult result;
};
constexpr ButtonMap kButtons[] = {
    {mbYes, QMessageBox::Yes, mrYes},         {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},            {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},   {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};

QMessageBox *makeBox(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption)
{
    auto *box = new QMessageBox(parentWindow());
    box->setIcon(iconOf(kind));
    box->setWindowTitle(caption.isEmpty() ? captionOf(kind) : caption);
    box->setText(text);
    QMessageBox::StandardButtons qtButtons;
    for (const ButtonMap &b : kButtons) {
        if (buttons & b.ours)
            qtButtons |= b.qt;
    }
    box->setStandardButtons(qtButtons ? qtButtons : QMessageBox::Ok);
    return box;
}

} // namespace

namespace {
QString g_programTitle;
} // namespace

void setProgramTitle(const QString &title) { g_programTitle = title; }

QString programTitle() { return g_programTitle.isEmpty() ? QCoreApplication::applicationName() : g_programTitle; }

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

Dialogs &dialogs()
{
    static QtDialogs qt;
    return g_service ? *g_service : qt;
}

void setDialogs(Dialogs *service) { g_service = service; }

// ---------------------------------------------------------------------------------------------
// QtDialogs

int QtDialogs::message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption)
{
    QMessageBox *box = makeBox(text, kind, buttons, caption);
    const int answer = box->exec();
    delete box;
    for (const ButtonMap &b : kButtons) {
        if (answer == b.qt)
            return b.result;
    }
    return mrCancel;
}

void QtDialogs::notify(const QString &text, MsgKind kind, const QString &caption)
{
    post([text, kind, caption]() {
        QMessageBox *box = makeBox(text, kind, mbOK, caption);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->open();
    });
}

bool QtDialogs::input(const QString &caption, const QString &prompt, QString &value, bool password)
{
    bool ok = false;
    const QString answer = QInputDialog::getText(parentWindow(), caption, prompt,
                                                 password ? QLineEdit::Password : QLineEdit::Normal,
                                                 value, &ok);
    if (ok)
        value = answer;
    return ok;
}

QString QtDialogs::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), caption, folder, filter);
}

QString QtDialogs::saveFileName(const QString &caption, const QString &folder, const QString &filter,
                                const QString &defaultSuffix, bool confirmOverwrite)
{
    QFileDialog dlg(parentWindow(), caption, folder, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (!defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

// ---------------------------------------------------------------------------------------------
// DialogRecorder

DialogRecorder::DialogRecorder()
{
    m_previous = g_service;
    g_service = this;
}

DialogRecorder::~DialogRecorder() { g_service = m_previous; }

void DialogRecorder::record(const Entry &e)
{
    m_entries.append(e);
    if (onEntry)
        onEntry(e);
}

int DialogRecorder::message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption)
{
    record({Type::Message, kind, caption.isEmpty() ? captionOf(kind) : caption, text, buttons, {}, {}});
    if (!messageAnswers.empty()) {
        const int a = messageAnswers.front();
        messageAnswers.pop_front();
        return a;
    }
    if (buttons & mbOK)
        return mrOk;
    if (buttons & mbYes)
        return mrYes;
    if (buttons & mbRetry)
        return mrRetry;
    return mrOk;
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
