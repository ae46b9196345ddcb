#include "qt_dialogs.h"

#include "platform/time_source.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>

namespace platform {

namespace {

// Set on a question box closed because its operation ended.
constexpr char kClosedProperty[] = "kxsuiteClosedUnanswered";

QWidget *parentWindow()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return nullptr;
    if (QWidget *owner = DialogOwner::current())
        return owner;
    if (QWidget *active = QApplication::activeWindow())
        return active;
    if (QWidget *modal = QApplication::activeModalWidget())
        return modal;
    // A program docked in the launcher is never the active window under a window manager: its
    // boxes belong to its main window all the same (they come up over it, not in the middle of
    // the screen).
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && w->windowType() == Qt::Window && !w->parentWidget())
            return w;
    }
    return nullptr;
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
    {mbYes, QMessageBox::Yes, mrYes},
    {mbNo, QMessageBox::No, mrNo},
    {mbOK, QMessageBox::Ok, mrOk},
    {mbCancel, QMessageBox::Cancel, mrCancel},
    {mbAbort, QMessageBox::Abort, mrAbort},
    {mbRetry, QMessageBox::Retry, mrRetry},
    {mbIgnore, QMessageBox::Ignore, mrIgnore},
};

QMessageBox *makeBox(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                     QWidget *parent)
{
    auto *box = new QMessageBox(parent);
    box->setIcon(iconOf(kind));
    box->setWindowTitle(messageWindowTitle(kind, caption));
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

void QtDialogs::installAsDefault()
{
    static QtDialogs qt;
    setDefaultDialogs(&qt);
}

// ---------------------------------------------------------------------------------------------
// QtDialogs

int QtDialogs::message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                       MsgButtons defaultButton)
{
    QPointer<QMessageBox> box = makeBox(text, kind, buttons, caption, parentWindow());
    for (const ButtonMap &b : kButtons) {
        if ((defaultButton & buttons) == b.ours) {
            // Return, Escape and the box's close all give the answer that lets the work go on.
            box->setDefaultButton(b.qt);
            box->setEscapeButton(box->button(b.qt));
        }
    }
    const bool question = box->standardButtons() != QMessageBox::Ok;
    if (question)
        m_questions.append(box);
    const int answer = box->exec();
    m_questions.removeAll(box);
    const bool closed = box && box->property(kClosedProperty).toBool();
    delete box;
    if (closed)
        return mrNone;
    for (const ButtonMap &b : kButtons) {
        if (answer == b.qt)
            return b.result;
    }
    return mrCancel;
}

void QtDialogs::closeQuestions()
{
    // Innermost first: each box's own event loop ends as its box closes.
    const QList<QPointer<QMessageBox>> open = m_questions;
    for (auto it = open.crbegin(); it != open.crend(); ++it) {
        if (QMessageBox *box = *it) {
            box->setProperty(kClosedProperty, true);
            box->done(QDialog::Rejected);
        }
    }
}

void QtDialogs::notify(const QString &text, MsgKind kind, const QString &caption)
{
    // The owner named now, if any, still owns the box shown in a moment (while it is there).
    const QPointer<QWidget> owner = DialogOwner::current();
    post([text, kind, caption, owner]() {
        QMessageBox *box = makeBox(text, kind, mbOK, caption, owner ? owner.data() : parentWindow());
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::ApplicationModal);
        box->open();
    });
}

bool QtDialogs::input(const QString &caption, const QString &prompt, QString &value, bool password)
{
    bool ok = false;
    const QString answer =
        QInputDialog::getText(parentWindow(), dialogWindowTitle(caption), prompt,
                              password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    if (ok)
        value = answer;
    return ok;
}

QString QtDialogs::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return QFileDialog::getOpenFileName(parentWindow(), dialogWindowTitle(caption), folder, filter);
}

QString QtDialogs::saveFileName(const QString &caption, const QString &folder, const QString &filter,
                                const QString &defaultSuffix, bool confirmOverwrite)
{
    QFileDialog dlg(parentWindow(), dialogWindowTitle(caption), folder, filter);
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
    if (!defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(defaultSuffix);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().constFirst();
}

} // namespace platform
