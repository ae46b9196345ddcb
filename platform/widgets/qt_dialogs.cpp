#include "qt_dialogs.h"

#include "file_columns.h"
#include "file_icons.h"
#include "widget_lists.h"
#include "window_focus.h"

#include "platform/time_source.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QEventLoop>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QShortcut>

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace platform {

namespace {

// The property of a box made wide enough for its title (fitTitle).
constexpr char kFitted[] = "kxsuiteTitleFitted";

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

// The window a box comes up over when no window named itself its owner: the active window, else
// the modal one (a dialog of the program's own), else the program's main window. A program docked
// in the launcher is never the active window under a window manager: its boxes belong to its main
// window all the same (they come up over it, not in the middle of the screen).
QWidget *frontWindow()
{
    if (QWidget *active = QApplication::activeWindow(); active && active->isVisible())
        return active;
    if (QWidget *modal = QApplication::activeModalWidget(); modal && modal->isVisible())
        return modal;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (w->isVisible() && w->windowType() == Qt::Window && !w->parentWidget())
            return w;
    }
    return nullptr;
}

// Places a box (shown, at its size) beside an area of the screen it must not cover: below it, else above,
// right or left of it, as far as the screen's available part takes the box whole; where none does, where it
// covers the least of it. The room kept on every side is for the frames a window manager puts around the box
// (its title bar above it) and around the area's window.
void placeClearOf(QDialog &box, const QRect &area)
{
    static constexpr QMargins kFrame(8, 32, 8, 8);
    static constexpr int kGap = 8;
    const QScreen *screen = QGuiApplication::screenAt(area.center());
    if (!screen)
        screen = box.screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    const QSize outer = box.size().grownBy(kFrame);
    // Moved into the room along the side it was put at.
    const auto inRoom = [&](QPoint at) {
        if (room.isValid()) {
            at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() + 1 - outer.width())));
            at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - outer.height())));
        }
        return QRect(at, outer);
    };
    const QPoint centred(area.center().x() - outer.width() / 2, area.center().y() - outer.height() / 2);
    const QRect sides[] = {
        inRoom({centred.x(), area.bottom() + 1 + kGap}),
        inRoom({centred.x(), area.top() - kGap - outer.height()}),
        inRoom({area.right() + 1 + kGap, centred.y()}),
        inRoom({area.left() - kGap - outer.width(), centred.y()}),
    };
    const auto covered = [&](const QRect &place) {
        const QRect common = place.intersected(area);
        return qint64(common.width()) * common.height();
    };
    QRect best = sides[0];
    for (const QRect &place : sides) {
        if (covered(place) < covered(best))
            best = place;
    }
    // The box itself inside the room kept for its frame (a window's geometry leaves its frame out).
    box.setGeometry(QRect(best.topLeft() + QPoint(kFrame.left(), kFrame.top()), box.size()));
}

// One box asked for. It is made when its turn comes, over the window in front then.
struct Turn
{
    std::function<QDialog *(QWidget *parent)> make;
    QPointer<QWidget> owner;       // the window a DialogOwner named when it was asked
    QRect keepClear;               // the area a DialogKeepClear named when it was asked
    bool question = false;         // closed by closeQuestions()
    QPointer<QDialog> box;         // once shown
    QPointer<QWidget> over;        // the window it came up over
    QEventLoop *waiting = nullptr; // the loop of the caller that waits for the answer
    bool ended = false;            // answered, or closed or dropped unanswered
    bool closed = false;           // closed or dropped by closeQuestions()
};
using TurnPtr = std::shared_ptr<Turn>;

// The boxes of the program: the one shown, and those waiting their turn, first asked first.
class Turns : public QObject
{
public:
    static Turns &instance()
    {
        static Turns turns;
        return turns;
    }

    // The box waits its turn; shown at once when no other is shown.
    void add(const TurnPtr &turn)
    {
        m_waiting.push_back(turn);
        showNext();
    }

    // add(), and returns once the box has been answered, or closed or dropped unanswered. The box
    // stays (hidden) for its answer to be read; the caller deletes it. This is the modal wait of a
    // box whose caller takes its answer at once (message(), input(), the file dialogs): the one
    // loop QDialog::exec() would run, here from the moment the box is asked for, so that it covers
    // the box's turn as well as its answer. A step of the programs never waits this way: what
    // waits for time or bytes is due again later.
    void wait(const TurnPtr &turn)
    {
        QEventLoop loop;
        turn->waiting = &loop;
        add(turn);
        if (!turn->ended)
            loop.exec(QEventLoop::DialogExec);
        turn->waiting = nullptr;
    }

    // No box is shown and none waits.
    bool idle() const { return !m_shown && m_waiting.empty(); }

    // A box asked for that has not joined the queue yet (notify() adds it once the handler that
    // asked has returned): it counts as waiting while the token lives.
    std::shared_ptr<void> asking()
    {
        ++m_asking;
        return std::shared_ptr<void>(nullptr, [this](void *) {
            --m_asking;
            if (settled())
                bringFrontsUp();
        });
    }

    // Brings the window up once no box is shown, waiting or on its way to the queue.
    void showInTurn(QWidget *window)
    {
        if (!window)
            return;
        if (!m_fronts.contains(window))
            m_fronts.append(window);
        if (settled())
            bringFrontsUp();
    }

    // Returns once idle(): the modal wait of a program's own dialog (execInTurn) for its turn.
    void waitUntilIdle()
    {
        if (idle())
            return;
        QEventLoop loop;
        m_idleWaiters.append(&loop);
        loop.exec(QEventLoop::DialogExec);
    }

    void closeQuestions()
    {
        // Those waiting first: closing the one shown must not bring one of them up.
        for (auto it = m_waiting.begin(); it != m_waiting.end();) {
            const TurnPtr turn = *it;
            if (!turn->question) {
                ++it;
                continue;
            }
            it = m_waiting.erase(it);
            turn->closed = true;
            finish(turn);
        }
        if (m_shown && m_shown->question && m_shown->box && !m_shown->ended) {
            m_shown->closed = true;
            m_shown->box->done(QDialog::Rejected);
        }
        if (idle())
            wakeIdleWaiters();
        if (settled())
            bringFrontsUp();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Answered (done() hides it), closed, or gone with its window: the next box once the hide
        // has been handled.
        if (event->type() == QEvent::Hide && !event->spontaneous() && m_shown && watched == m_shown->box)
            endSoon(m_shown);
        // A window brought up is in front once the window system has activated it (or it has gone).
        if (watched == m_comingUp &&
            (event->type() == QEvent::WindowActivate || event->type() == QEvent::Hide)) {
            m_comingUp->removeEventFilter(this);
            m_comingUp.clear();
        }
        return false;
    }

private:
    void endSoon(const TurnPtr &turn)
    {
        QMetaObject::invokeMethod(
            this, [this, turn]() { ended(turn); }, Qt::QueuedConnection);
    }

    void ended(const TurnPtr &turn)
    {
        if (turn->ended)
            return;
        if (m_shown == turn)
            m_shown.reset();
        finish(turn);
        showNext();
        // The keyboard back to the window the box came up over, when no other box takes it and no
        // window manager gives it back (nor another program has it: the box went unanswered).
        if (!m_shown && turn->over && turn->over->isVisible())
            takeKeyboardBack(turn->over->window());
    }

    static void finish(const TurnPtr &turn)
    {
        turn->ended = true;
        if (turn->waiting)
            turn->waiting->quit();
    }

    void showNext()
    {
        while (!m_shown && !m_waiting.empty()) {
            const TurnPtr turn = m_waiting.front();
            m_waiting.pop_front();
            // A window brought up a moment ago is in front, though the window system may not have
            // activated it yet: the box belongs to it, and gives it the keyboard back once answered.
            QWidget *over = turn->owner                             ? turn->owner.data()
                            : m_comingUp && m_comingUp->isVisible() ? m_comingUp.data()
                                                                    : frontWindow();
            QDialog *box = turn->make(over);
            turn->box = box;
            turn->over = over;
            m_shown = turn;
            box->setWindowModality(Qt::ApplicationModal);
            box->installEventFilter(this);
            connect(box, &QObject::destroyed, this, [this, turn]() { endSoon(turn); });
            fitTitle(*box);
            // A new window comes up in front, with the keyboard; but while the program's window is
            // docked beside others and another program is worked, the keys stay where the
            // technician types, and the box waits to be read.
            if (const unsigned long keys = keyboardOfAnotherProgram())
                showWithoutKeyboard(box, keys);
            else
                box->show();
            // Where it stands once it has its size (a message box takes it as it is shown).
            if (!turn->keepClear.isNull())
                placeClearOf(*box, turn->keepClear);
            if (!box->testAttribute(Qt::WA_ShowWithoutActivating))
                box->activateWindow();
        }
        if (idle())
            wakeIdleWaiters();
        if (settled())
            bringFrontsUp();
    }

    bool settled() const { return idle() && m_asking == 0; }

    // The windows waiting to come up, in front with the keyboard (the last asked for on top).
    void bringFrontsUp()
    {
        const QList<QPointer<QWidget>> fronts = std::exchange(m_fronts, {});
        for (const QPointer<QWidget> &window : fronts) {
            if (!window)
                continue;
            showOverOwner(window);
            if (m_comingUp)
                m_comingUp->removeEventFilter(this);
            m_comingUp = window;
            if (!window->isActiveWindow())
                window->installEventFilter(this);
            else
                m_comingUp.clear();
        }
    }

    void wakeIdleWaiters()
    {
        const QList<QPointer<QEventLoop>> waiters = std::exchange(m_idleWaiters, {});
        for (const QPointer<QEventLoop> &loop : waiters) {
            if (loop)
                loop->quit();
        }
    }

    TurnPtr m_shown;
    std::deque<TurnPtr> m_waiting;
    QList<QPointer<QEventLoop>> m_idleWaiters;
    QList<QPointer<QWidget>> m_fronts; // windows to bring up once no box is shown or waiting
    QPointer<QWidget> m_comingUp;      // brought up, not activated by the window system yet
    int m_asking = 0;                  // boxes asked for, not in the queue yet
};

// A box the caller waits for, in its turn: the box once answered (hidden), to be read and deleted;
// nullptr when it was closed or dropped unanswered, or went with its window.
std::unique_ptr<QDialog> answered(std::function<QDialog *(QWidget *parent)> make, bool question,
                                  bool *closed = nullptr)
{
    auto turn = std::make_shared<Turn>();
    turn->make = std::move(make);
    turn->owner = DialogOwner::current();
    turn->keepClear = DialogKeepClear::current();
    turn->question = question;
    Turns::instance().wait(turn);
    std::unique_ptr<QDialog> box(turn->box.data());
    if (closed)
        *closed = turn->closed;
    if (turn->closed)
        box.reset();
    return box;
}

// Takes the toolkit's deletion of files out of a file dialog: its questions name a file by its bare
// name, under a title that names no program ("Usuń"), and choosing a file is what the dialogs are
// for. The context menu's item and the Delete key of both views go.
void withoutDeletion(QFileDialog &dialog)
{
    if (auto *remove = dialog.findChild<QAction *>(QStringLiteral("qt_delete_action"))) {
        remove->setVisible(false);
        remove->setEnabled(false);
    }
    const QList<QShortcut *> shortcuts = dialog.findChildren<QShortcut *>();
    for (QShortcut *shortcut : shortcuts) {
        if (shortcut->keys().contains(QKeySequence(QKeySequence::Delete)))
            shortcut->setEnabled(false);
    }
}

// Qt's file dialog, never the desktop's, listing its files without reading them and in Polish
// (their sizes, times and types too, in columns wide enough for them).
QFileDialog *makeFileDialog(QWidget *parent, const QString &caption, const QString &folder,
                            const QString &filter)
{
    static NameOnlyIconProvider icons;
    auto *dialog = new QFileDialog(parent, dialogWindowTitle(caption), folder, filter);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    // Before the event loop runs again: the files are looked at (their icon and type) in the
    // handling of what the dialog's model has listed.
    dialog->setIconProvider(&icons);
    dialog->setProxyModel(new PolishFileColumns(dialog));
    fitFileColumns(dialog);
    withoutDeletion(*dialog);
    return dialog;
}

// A box the toolkit shows by itself (Qt's file dialog asks and tells through boxes of its own, made
// and shown past the service): titled as the programs' boxes are, naming the program, and wide
// enough for its whole title. The service's own boxes are fitted as they are made.
class ToolkitBoxes : public QObject
{
protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Show || !watched->isWidgetType())
            return false;
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (!box || box->property(kFitted).toBool())
            return false;
        const QString name = programShortName();
        if (!name.isEmpty() && !box->windowTitle().startsWith(name))
            box->setWindowTitle(dialogWindowTitle(box->windowTitle()));
        // Before the box sizes itself for its showing.
        fitTitle(*box);
        return false;
    }
};

QString chosenFile(std::unique_ptr<QDialog> dialog)
{
    auto *files = qobject_cast<QFileDialog *>(dialog.get());
    if (!files || files->result() != QDialog::Accepted || files->selectedFiles().isEmpty())
        return {};
    return files->selectedFiles().constFirst();
}

} // namespace

void fitTitle(QDialog &box)
{
    if (box.property(kFitted).toBool())
        return;
    box.setProperty(kFitted, true);
    // An input box makes its layout when its size is first asked for.
    static_cast<void>(box.minimumSizeHint());
    int wanted = wholeTitleWidth(&box);
    const QWidget *over = box.parentWidget() ? box.parentWidget()->window() : nullptr;
    if (const QScreen *screen = over ? over->screen() : box.screen())
        wanted = std::min(wanted, screen->availableGeometry().width() * 9 / 10);
    QLayout *layout = box.layout();
    const auto *line = qobject_cast<QBoxLayout *>(layout);
    const bool vertical = line && (line->direction() == QBoxLayout::TopToBottom ||
                                   line->direction() == QBoxLayout::BottomToTop);
    auto *grid = qobject_cast<QGridLayout *>(layout);
    if (!grid && !vertical) {
        box.setMinimumWidth(std::max(box.minimumWidth(), wanted));
        return;
    }
    // The layout's least width, so that a box that sizes itself anew from its layout (a message
    // box, each time it is shown) keeps it.
    const QMargins outer = box.contentsMargins();
    const QMargins inner = layout->contentsMargins();
    const int width = wanted - outer.left() - outer.right() - inner.left() - inner.right();
    if (grid) {
        grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed), grid->rowCount(), 0,
                      1, std::max(1, grid->columnCount()));
    } else {
        qobject_cast<QBoxLayout *>(layout)->addStrut(width);
    }
}

void showInTurn(QWidget *window)
{
    Turns::instance().showInTurn(window);
}

int execInTurn(QDialog &dialog)
{
    Turns::instance().waitUntilIdle();
    return dialog.exec();
}

void QtDialogs::installAsDefault()
{
    static QtDialogs qt;
    setDefaultDialogs(&qt);
    // The file dialogs are Qt's own, whatever the desktop offers: they list files as the programs
    // ask (NameOnlyIconProvider), speak Polish like the rest, and take their turn as boxes do.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    // The boxes the toolkit shows by itself are titled and sized as the service's.
    static ToolkitBoxes toolkitBoxes;
    static bool watching = false;
    if (!watching && QCoreApplication::instance()) {
        QCoreApplication::instance()->installEventFilter(&toolkitBoxes);
        watching = true;
    }
}

// ---------------------------------------------------------------------------------------------
// QtDialogs

int QtDialogs::message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                       MsgButtons defaultButton)
{
    const auto make = [=](QWidget *parent) {
        QMessageBox *box = makeBox(text, kind, buttons, caption, parent);
        for (const ButtonMap &b : kButtons) {
            if ((defaultButton & buttons) == b.ours) {
                // Return, Escape and the box's close all give the answer that lets the work go on.
                box->setDefaultButton(b.qt);
                box->setEscapeButton(box->button(b.qt));
            }
        }
        return box;
    };
    // A box with anything but OK alone asks something.
    const bool question = buttons != 0 && buttons != mbOK;
    bool closed = false;
    const std::unique_ptr<QDialog> box = answered(make, question, &closed);
    if (closed)
        return mrNone;
    if (!box)
        return mrCancel;
    const int answer = box->result();
    for (const ButtonMap &b : kButtons) {
        if (answer == b.qt)
            return b.result;
    }
    return mrCancel;
}

void QtDialogs::closeQuestions()
{
    Turns::instance().closeQuestions();
}

void QtDialogs::notify(const QString &text, MsgKind kind, const QString &caption)
{
    // The owner named now, if any, still owns the box shown later (while it is there).
    auto turn = std::make_shared<Turn>();
    turn->owner = DialogOwner::current();
    turn->keepClear = DialogKeepClear::current();
    turn->make = [text, kind, caption](QWidget *parent) {
        QMessageBox *box = makeBox(text, kind, mbOK, caption, parent);
        box->setAttribute(Qt::WA_DeleteOnClose);
        return box;
    };
    // It waits from now: a window brought up meanwhile comes after it.
    post([turn, asked = Turns::instance().asking()]() mutable {
        Turns::instance().add(turn);
        asked.reset();
    });
}

bool QtDialogs::input(const QString &caption, const QString &prompt, QString &value, bool password)
{
    const QString shown = value;
    const std::unique_ptr<QDialog> box = answered(
        [=](QWidget *parent) {
            auto *dialog = new QInputDialog(parent);
            dialog->setWindowTitle(dialogWindowTitle(caption));
            dialog->setLabelText(prompt);
            dialog->setTextEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
            dialog->setTextValue(shown);
            return dialog;
        },
        false);
    auto *dialog = qobject_cast<QInputDialog *>(box.get());
    if (!dialog || dialog->result() != QDialog::Accepted)
        return false;
    value = dialog->textValue();
    return true;
}

QString QtDialogs::openFileName(const QString &caption, const QString &folder, const QString &filter)
{
    return chosenFile(answered(
        [=](QWidget *parent) {
            QFileDialog *dialog = makeFileDialog(parent, caption, folder, filter);
            dialog->setAcceptMode(QFileDialog::AcceptOpen);
            // Any name typed is taken: the program's own reader says what is wrong with it in its
            // own box, naming the file whole (a missing file, a link that leads round in a loop, a
            // file of the system), where the dialog's box would name it bare, say "Brak pliku." of
            // them all and keep the dialog open.
            dialog->setFileMode(QFileDialog::AnyFile);
            return dialog;
        },
        false));
}

QString QtDialogs::saveFileName(const QString &caption, const QString &folder, const QString &filter,
                                const QString &defaultSuffix, bool confirmOverwrite)
{
    return chosenFile(answered(
        [=](QWidget *parent) {
            QFileDialog *dialog = makeFileDialog(parent, caption, folder, filter);
            dialog->setAcceptMode(QFileDialog::AcceptSave);
            dialog->setOption(QFileDialog::DontConfirmOverwrite, !confirmOverwrite);
            if (!defaultSuffix.isEmpty())
                dialog->setDefaultSuffix(defaultSuffix);
            return dialog;
        },
        false));
}

} // namespace platform
