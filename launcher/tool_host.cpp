#include "tool_host.h"

#include "launcher/dock_area.h"
#include "launcher/dock_frame.h"
#include "launcher/dock_keyboard.h"
#include "launcher/launcher_log.h"
#include "platform/dialogs.h"
#include "platform/message_text.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

#include <algorithm>
#include <utility>

#include <unistd.h>

namespace launcher {

namespace {

constexpr ToolKind kTools[] = {
    {1, "TOOLS/KXCFG/KXCFG", "TfrmGPRS1", "ZO Zeduzizododo"},
    {2, "TOOLS/KX1KX3CFG/KX1KX3CFG", "TfrmKX1KX3", "Konfigurator modułów VA-1/ZO-3/GSM"},
    {3, "TOOLS/XJGSMCFG/XJGSMCFG", "TfrmQV1JQ3GSM", "Konfigurator modułów QV-1/JQ-3/GSM"},
};

QString nameOf(const ToolHost::Entry &entry)
{
    return toolName(entry.toolNumber);
}

} // namespace

const ToolKind *toolKind(int number)
{
    for (const ToolKind &kind : kTools) {
        if (kind.number == number)
            return &kind;
    }
    return nullptr;
}

QString toolName(int number)
{
    const ToolKind *kind = toolKind(number);
    return kind ? QString::fromUtf8(kind->name) : QString();
}

ToolHost::ToolHost(QWidget *host, QObject *parent) : QObject(parent), m_host(host)
{
    if (m_host) {
        m_keyboard = new DockKeyboard(m_x11, m_host->window(), this);
        m_x11.setKeyboardHandler([this](WindowId window) { return m_keyboard->arrived(window); });
        m_keyboard->setBoxOf([this](WindowId docked) { return boxOf(docked); });
        // The windows of the program now worked come in front, those of the others go behind.
        connect(m_keyboard, &DockKeyboard::holderChanged, this, [this] { keepDialogsAbove(); });
        // The docked window of the program the keys go to is in front of the other docked windows.
        connect(m_keyboard, &DockKeyboard::turnedTo, this, [this](WindowId docked) {
            if (const Entry *entry = dockedEntryOf(docked); entry && entry->frame)
                entry->frame->raise();
        });
    }
    m_x11.setEventHandler([this](const WindowEvent &event) { onWindowEvent(event); });
    // The host moves inside the launcher when it scrolls: the docked windows move with it.
    if (m_host)
        m_host->installEventFilter(this);
}

bool ToolHost::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_host && event->type() == QEvent::Move)
        announcePositions();
    return QObject::eventFilter(watched, event);
}

ToolHost::~ToolHost()
{
    delete m_closer;
    m_closer = nullptr;
    // A process still running here is ended by its QProcess; nothing may call back into the
    // entries meanwhile.
    for (auto &entry : m_entries) {
        entry->poll.reset();
        if (entry->process) {
            entry->process->disconnect(this);
            delete entry->process;
            entry->process = nullptr;
        }
    }
}

void ToolHost::StartTool(const QString &path, int toolNumber)
{
    const ToolKind *kind = toolKind(toolNumber);
    if (m_closing || !kind)
        return;
    auto owned = std::make_unique<Entry>();
    Entry *entry = owned.get();
    entry->toolNumber = toolNumber;
    entry->path = path;
    entry->windowClass = kind->windowClass;
    m_entries.push_back(std::move(owned));

    // The path is the program itself: no shell and no splitting, whatever characters the
    // launcher's folder holds.
    auto *process = new QProcess(this);
    entry->process = process;
    process->setProgram(path);
    process->setArguments({});
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->setStandardInputFile(QProcess::nullDevice());
    // A process group of its own, so that an interrupt typed at the launcher's terminal does
    // not reach the configurators.
    process->setChildProcessModifier([] { ::setpgid(0, 0); });
    connect(process, &QProcess::started, this, [this, entry] { onStarted(entry); });
    connect(process, &QProcess::errorOccurred, this, [this, entry](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            onStartFailed(entry);
    });
    connect(process, &QProcess::finished, this, [this, entry] { onProcessEnded(entry); });
    process->start();
}

void ToolHost::onStarted(Entry *entry)
{
    entry->pid = entry->process->processId();
    entry->startTick = platform::tickCount();
    entry->state = EntryState::Waiting;
    entry->poll = std::make_unique<platform::Timer>(nullptr, PollMs);
    connect(entry->poll.get(), &platform::Timer::timeout, this, [this, entry] { lookForWindow(entry); });
    entry->poll->start();
    lookForWindow(entry);
}

void ToolHost::onStartFailed(Entry *entry)
{
    if (!entry->process)
        return;
    entry->process->disconnect(this);
    entry->process->deleteLater();
    entry->process = nullptr;
    settle(entry, EntryState::NotStarted);
    platform::dialogs().notify(QStringLiteral("Błąd uruchamiania ") + entry->path, platform::MsgKind::Error);
}

void ToolHost::onProcessEnded(Entry *entry)
{
    if (entry->state == EntryState::Waiting || entry->state == EntryState::Releasing ||
        entry->state == EntryState::Starting) {
        entry->window = 0;
        settle(entry, EntryState::NotDocked);
    }
}

void ToolHost::lookForWindow(Entry *entry)
{
    const qint64 now = platform::tickCount();
    if (entry->state == EntryState::Waiting) {
        // Only a window of the process just started counts: another instance of the same
        // configurator may be running on its own, or be docked already.
        const WindowId found = m_host ? m_x11.findMainWindow(entry->windowClass, entry->pid, true) : 0;
        if (found) {
            entry->window = found;
            entry->foundTick = now;
            if (m_x11.isManaged(found)) {
                // A window manager frames the window: it has to let go of it first, or it
                // would take the window back.
                m_x11.withdraw(found);
                entry->state = EntryState::Releasing;
            } else {
                finishDocking(entry);
            }
        } else if (now - entry->startTick >= m_windowWaitMs) {
            settle(entry, EntryState::NotDocked);
        }
    } else if (entry->state == EntryState::Releasing) {
        const bool released =
            !m_x11.isManaged(entry->window) && m_x11.parentOf(entry->window) == m_x11.root();
        if (released || now - entry->foundTick >= ReleaseWaitMs)
            finishDocking(entry);
    }
}

void ToolHost::finishDocking(Entry *entry)
{
    // The window keeps its size and its place: its position on the screen becomes the position
    // of its frame in the host, as far as the frame is in view there whole.
    const WindowId window = entry->window;
    const QPoint position = m_x11.screenPosition(window);
    const QSize size = m_x11.sizeOf(window);
    DockFrame *frame = m_host && size.isValid() ? new DockFrame(m_host) : nullptr;
    if (frame) {
        frame->setCaption(m_x11.titleOf(window));
        frame->setClientSize(size);
        if (const DockArea *area = dockArea())
            frame->move(area->placeInView(position, frame->size()));
        frame->show();
    }
    if (!frame || !m_x11.dock(window, frame->clientWindow(), QPoint(0, 0))) {
        delete frame;
        entry->window = 0;
        settle(entry, EntryState::NotDocked);
        return;
    }
    m_x11.watch(window);
    // The program's boxes and dialogs are kept above the launcher, and a click into the docked
    // window brings it to the front.
    m_x11.watchTopLevels();
    m_x11.grabClicks(frame->clientWindow());
    // What its program shows besides it now is no window it brings up anew.
    entry->seen = m_x11.shownWindowsOf(entry->pid);
    entry->seen.removeAll(window);
    keepDialogsAbove();
    // What changed before the watch began.
    frame->setClientSize(m_x11.sizeOf(window));
    frame->setCaption(m_x11.titleOf(window));
    entry->frame = frame;
    connect(frame, &DockFrame::closeRequested, this, [this, entry] { requestClose(entry); });
    connect(frame, &DockFrame::moved, this, [this, entry] {
        if (ownsWindow(entry))
            m_x11.announcePosition(entry->window);
    });
    connect(frame, &DockFrame::pressed, this, [this, entry] {
        if (m_keyboard && ownsWindow(entry))
            m_keyboard->giveTo(entry->window, DockKeyboard::Because::Clicked);
    });
    settle(entry, EntryState::Docked);
    // Started to be worked: its window takes the keys, as a window the desktop shows anew does.
    if (m_keyboard)
        m_keyboard->giveTo(window, DockKeyboard::Because::Started);
}

bool ToolHost::ownsWindow(const Entry *entry) const
{
    return entry->window != 0 && entry->process && entry->process->state() != QProcess::NotRunning &&
           m_x11.processOf(entry->window) == entry->pid;
}

void ToolHost::requestClose(Entry *entry)
{
    if (ownsWindow(entry))
        m_x11.requestClose(entry->window);
}

bool ToolHost::closeWorkedProgram()
{
    if (!m_keyboard || !m_host)
        return false;
    // The launcher's own close button, on the title bar the window manager draws around it.
    if (m_x11.pointerOnFrameOf(static_cast<WindowId>(m_host->window()->internalWinId())))
        return false;
    const WindowId worked = m_keyboard->holder();
    Entry *entry = worked ? dockedEntryOf(worked) : nullptr;
    if (!entry || !ownsWindow(entry))
        return false;
    const WindowId focus = m_x11.keyboardWindow();
    if (focus != worked && !m_x11.isInside(focus, worked))
        return false;
    requestClose(entry);
    return true;
}

ToolHost::Entry *ToolHost::dockedEntryOf(WindowId window) const
{
    for (const auto &entry : m_entries) {
        if (entry->frame && entry->window == window)
            return entry.get();
    }
    return nullptr;
}

void ToolHost::keepDialogsAbove()
{
    if (m_keepAboveDue)
        return;
    // Once, after the events that came together have all been taken (a queued call: one still
    // pending goes with the host).
    m_keepAboveDue = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_keepAboveDue = false;
            if (!m_host)
                return;
            const auto launcher = static_cast<WindowId>(m_host->window()->internalWinId());
            for (const auto &entry : m_entries) {
                if (entry->frame && ownsWindow(entry.get()))
                    noteWindowsShown(*entry);
            }
            for (const auto &entry : m_entries) {
                if (entry->frame && ownsWindow(entry.get()))
                    keepDialogsAbove(*entry, launcher);
            }
        },
        Qt::QueuedConnection);
}

void ToolHost::noteWindowsShown(Entry &entry)
{
    QList<WindowId> shown = m_x11.shownWindowsOf(entry.pid);
    shown.removeAll(entry.window);
    // A window is brought up once it is on the screen (a window manager maps it in its frame a
    // moment after its program has): until then it is looked at again with the next change.
    shown.removeIf([this](WindowId window) { return !m_x11.isViewable(window); });
    WindowId broughtUp = 0;
    for (WindowId window : shown) {
        if (!entry.seen.contains(window) && !m_x11.isDialog(window) && m_x11.isNormalWindow(window))
            broughtUp = window;
    }
    for (WindowId window : std::as_const(entry.seen)) {
        if (!shown.contains(window)) {
            entry.behind.removeAll(window);
            if (m_keyboard)
                m_keyboard->windowGone(window);
        }
    }
    // A click into one of them (those shown before it was docked too), or the window manager's keys
    // reaching it, turns to its program; one that has the keys already was turned to before it was
    // watched. Without a window manager the launcher is the desktop that gives a window clicked the
    // keys.
    const WindowId focus = m_x11.keyboardWindow();
    WindowId taken = 0;
    for (WindowId window : std::as_const(shown)) {
        m_x11.grabClicks(window);
        m_windowsOfDocked.insert(window, entry.window);
        if (m_x11.watchKeyboard(window) && window == focus && !entry.seen.contains(window))
            taken = window;
    }
    entry.seen = shown;
    if (taken)
        keyboardCameTo(taken);
    if (broughtUp && m_keyboard)
        m_keyboard->broughtUp(entry.window, broughtUp);
}

void ToolHost::keepDialogsAbove(Entry &entry, WindowId launcher)
{
    // A box or dialog belongs to the docked window (or to no window): a window manager knows no
    // such window any more, and would let the launcher cover it while it blocks the docked
    // program. It is made to belong to the launcher's window instead. One that belongs to
    // another window the program shows stays with that one. The program's other windows (a
    // viewer) do the same while it is being worked; while another program or the launcher's own
    // widgets are, they go behind the launcher, as a program's windows go behind the one clicked
    // on a desktop, unless a box of theirs waits for an answer.
    const bool worked = m_keyboard && m_keyboard->holder() == entry.window;
    const QList<WindowId> shown = m_x11.shownWindowsOf(entry.pid);
    QList<WindowId> boxes;
    for (WindowId window : shown) {
        if (window != entry.window && m_x11.isDialog(window))
            boxes << window;
    }
    for (WindowId window : shown) {
        if (window == entry.window)
            continue;
        const WindowId owner = m_x11.transientFor(window);
        // It goes with the window of the program it belongs to.
        if (owner != 0 && owner != launcher && owner != entry.window && owner != window &&
            shown.contains(owner))
            continue;
        const bool holdsBox = std::any_of(boxes.cbegin(), boxes.cend(),
                                          [&](WindowId box) { return m_x11.transientFor(box) == window; });
        if (worked || boxes.contains(window) || holdsBox) {
            if (owner != launcher) {
                m_x11.setTransientFor(window, launcher);
                // A modal box blocks its own program (the program sees to that), not the launcher:
                // the window manager would give it every key meant for the launcher and the other
                // docked programs.
                m_x11.clearModalState(window);
                // The program sets its own owner again when it shows the window again.
                m_x11.watchOwner(window);
            }
            if (entry.behind.removeAll(window) > 0)
                m_x11.raise(window);
        } else if (!entry.behind.contains(window) || owner != 0) {
            m_x11.clearTransientFor(window);
            m_x11.lower(window);
            m_x11.watchOwner(window);
            if (!entry.behind.contains(window))
                entry.behind << window;
        }
    }
}

void ToolHost::onWindowEvent(const WindowEvent &event)
{
    switch (event.kind) {
    case WindowEvent::Kind::TopLevelsChanged:
        // A program standing alone beside the launcher keeps what it is given, whatever runs docked.
        if (m_keyboard && ownWindowsChanged())
            m_keyboard->settleSoon();
        keepDialogsAbove();
        if (m_closer)
            m_closer->windowsChanged();
        sayWhatTheCloseWaitsFor();
        return;
    case WindowEvent::Kind::OwnerChanged: keepDialogsAbove(); return;
    case WindowEvent::Kind::Pressed: clickedInto(event.window); return;
    case WindowEvent::Kind::KeyboardIn: keyboardCameTo(event.window); return;
    case WindowEvent::Kind::PingAnswered:
        if (m_closer)
            m_closer->pingAnswered(event.serial);
        return;
    default: break;
    }
    if (event.kind == WindowEvent::Kind::Configured && m_host &&
        event.window == m_host->window()->internalWinId()) {
        // The launcher's window moved: the docked windows moved on the screen with it.
        announcePositions();
        return;
    }
    Entry *entry = dockedEntryOf(event.window);
    if (!entry)
        return;
    DockFrame *frame = entry->frame;
    switch (event.kind) {
    case WindowEvent::Kind::Configured:
        if (event.size != frame->clientSize())
            frame->setClientSize(event.size);
        break;
    case WindowEvent::Kind::Retitled: frame->setCaption(m_x11.titleOf(entry->window)); break;
    case WindowEvent::Kind::FocusedControlMoved: showFocusedControl(*entry); break;
    case WindowEvent::Kind::Mapped: frame->show(); break;
    case WindowEvent::Kind::Unmapped:
        frame->hide();
        if (m_keyboard)
            m_keyboard->lost(entry->window);
        break;
    case WindowEvent::Kind::Destroyed:
        // The configurator closed its window (or ended): its frame goes with it.
        entry->frame = nullptr;
        frame->deleteLater();
        if (m_keyboard)
            m_keyboard->lost(entry->window);
        break;
    default: break;
    }
}

bool ToolHost::ownWindowsChanged()
{
    QList<qint64> pids{QCoreApplication::applicationPid()};
    for (const auto &entry : m_entries) {
        if (entry->frame && ownsWindow(entry.get()))
            pids << entry->pid;
    }
    QList<WindowId> shown = m_x11.shownWindowsOf(pids);
    std::sort(shown.begin(), shown.end());
    if (shown == m_ownWindows)
        return false;
    m_ownWindows = shown;
    return true;
}

WindowId ToolHost::boxOf(WindowId docked) const
{
    const Entry *entry = dockedEntryOf(docked);
    if (!entry || !ownsWindow(entry))
        return 0;
    WindowId box = 0;
    for (WindowId window : m_x11.shownWindowsOf(entry->pid)) {
        if (window != docked && m_x11.isDialog(window) && m_x11.isShown(window))
            box = window;
    }
    return box;
}

void ToolHost::clickedInto(WindowId client)
{
    for (const auto &entry : m_entries) {
        if (!entry->frame || entry->frame->clientWindow() != client)
            continue;
        // In front, and the window takes the keys.
        entry->frame->raise();
        if (m_keyboard && ownsWindow(entry.get()))
            m_keyboard->giveTo(entry->window, DockKeyboard::Because::Clicked);
        return;
    }
    // A window its program shows besides the docked one (a box, a dialog, a viewer): the program is
    // turned to there.
    const WindowId docked = m_windowsOfDocked.value(client);
    const Entry *entry = docked ? dockedEntryOf(docked) : nullptr;
    if (entry && m_keyboard && ownsWindow(entry))
        m_keyboard->clickedOn(docked, client);
}

void ToolHost::keyboardCameTo(WindowId window)
{
    if (!m_keyboard)
        return;
    for (const auto &entry : m_entries) {
        if (!entry->frame || !ownsWindow(entry.get()))
            continue;
        if (entry->frame->clientWindow() == window) {
            // Through the frame's client area to the window docked in it, if it is still there: told
            // late, the keyboard has gone on meanwhile (a box took it, or one given it unasked gave
            // it straight back here a moment ago, and has been clicked since).
            const WindowId focus = m_x11.keyboardWindow();
            if (focus == entry->window || m_x11.isInside(focus, entry->window))
                m_keyboard->cameTo(entry->window, entry->window);
            return;
        }
    }
    // A window of a docked program (told of also when it has gone meanwhile: a box answered at once
    // after it was clicked was its program's turn all the same).
    const WindowId docked = m_windowsOfDocked.value(window);
    const Entry *entry = docked ? dockedEntryOf(docked) : nullptr;
    if (entry && ownsWindow(entry))
        m_keyboard->cameTo(docked, window);
}

void ToolHost::showFocusedControl(const Entry &entry)
{
    if (!m_host || !entry.frame || !m_keyboard || m_keyboard->holder() != entry.window)
        return;
    const WindowId focus = m_x11.keyboardWindow();
    if (focus != entry.window && !m_x11.isInside(focus, entry.window))
        return;
    const QRect control = m_x11.focusedControl(entry.window);
    if (control.isEmpty())
        return;
    const QPoint client = entry.frame->pos() +
                          QPoint(DockFrame::BorderWidth, DockFrame::BorderWidth + DockFrame::CaptionHeight);
    if (DockArea *area = dockArea())
        area->showPart(control.translated(client));
}

DockArea *ToolHost::dockArea() const
{
    for (QWidget *up = m_host ? m_host->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto *area = qobject_cast<DockArea *>(up))
            return area;
    }
    return nullptr;
}

void ToolHost::settle(Entry *entry, EntryState state)
{
    entry->state = state;
    if (entry->poll)
        entry->poll->stop();
    emit settled(indexOf(entry));
}

int ToolHost::indexOf(const Entry *entry) const
{
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        if (m_entries[i].get() == entry)
            return static_cast<int>(i);
    }
    return -1;
}

void ToolHost::announcePositions()
{
    for (const auto &entry : m_entries) {
        if (entry->frame && ownsWindow(entry.get()))
            m_x11.announcePosition(entry->window);
    }
}

void ToolHost::closeAll(std::function<void(bool)> done)
{
    if (m_closing)
        return;
    m_closing = true;
    m_onClosed = std::move(done);
    // A window that has not come up by now is not docked any more; its configurator is
    // closed like the others.
    for (const auto &entry : m_entries) {
        if (entry->state == EntryState::Waiting || entry->state == EntryState::Releasing)
            settle(entry.get(), EntryState::NotDocked);
    }
    m_closeIndex = 0;
    closeNext();
}

void ToolHost::closeNext()
{
    while (m_closeIndex < m_entries.size()) {
        Entry *entry = m_entries[m_closeIndex++].get();
        if (CloseTool(entry))
            return;
    }
    closeDone(true);
}

bool ToolHost::CloseTool(Entry *entry)
{
    // Only a process this launcher started and that still runs is closed; one closed by the
    // technician meanwhile is skipped.
    QProcess *process = entry->process;
    if (!process || process->state() == QProcess::NotRunning)
        return false;

    // The window to ask: the docked one while it is still this process's main window, else
    // the main window the process shows now (one that came up late).
    WindowId target = 0;
    if (ownsWindow(entry) && m_x11.classOf(entry->window) == entry->windowClass)
        target = entry->window;
    if (!target)
        target = m_x11.findMainWindow(entry->windowClass, entry->pid, false);

    // The launcher turns to the program it closes: a question it asks about its close comes with
    // the keys, as on a desktop that is closing.
    if (m_keyboard && target != 0 && target == entry->window)
        m_keyboard->giveTo(entry->window, DockKeyboard::Because::Clicked);
    m_closer = new ToolCloser(m_x11, process, entry->pid, target, this);
    m_closingEntry = entry;
    connect(m_closer, &ToolCloser::finished, this,
            [this, entry](ToolCloser::Outcome outcome) { toolClosed(entry, outcome); });
    // The launcher's dialogs open from the event loop, never inside the closer's own step, and
    // only while the close that called for them goes on.
    const auto whileItCloses = [this, closer = QPointer<ToolCloser>(m_closer)](void (ToolHost::*step)()) {
        return [this, closer, step] {
            if (closer && closer == m_closer)
                (this->*step)();
        };
    };
    connect(m_closer, &ToolCloser::stoppedAnswering, this, whileItCloses(&ToolHost::askAboutUnanswered),
            Qt::QueuedConnection);
    connect(m_closer, &ToolCloser::heldByBox, this, whileItCloses(&ToolHost::tellHeld), Qt::QueuedConnection);
    connect(m_closer, &ToolCloser::answersAgain, this, [this] {
        // The question whether to wait for it is void: it closes by itself.
        if (m_ownDialogOpen)
            platform::dialogs().closeQuestions();
    });
    connect(m_closer, &ToolCloser::ending, this, [entry](ToolCloser::EndReason reason) {
        const QString why = reason == ToolCloser::EndReason::NotAnswering
                                ? QStringLiteral("nie odpowiadał, a użytkownik wybrał jego zakończenie")
                                : QStringLiteral("działał dalej bez swojego okna");
        writeLauncherLog(QStringLiteral("Zamykanie PRVB: zakończono program „%1” (proces %2), który %3.")
                             .arg(nameOf(*entry))
                             .arg(entry->pid)
                             .arg(why));
    });
    m_closer->start();
    sayWhatTheCloseWaitsFor();
    return true;
}

void ToolHost::closeAllAgain()
{
    if (!m_closing || !m_closer || m_ownDialogOpen)
        return;
    if (!m_closer->answers())
        askAboutUnanswered();
    else if (m_closer->heldBy())
        tellHeld();
}

void ToolHost::askAboutUnanswered()
{
    const QPointer<ToolCloser> closer = m_closer;
    if (!closer || !m_closingEntry || m_ownDialogOpen || closer->answers())
        return;
    const QString name = nameOf(*m_closingEntry);
    m_ownDialogOpen = true;
    const int answer = platform::dialogs().message(
        QStringLiteral("Program „%1” nie odpowiada.\n"
                       "Można zaczekać, aż znów zacznie odpowiadać (wtedy zamknie się jak zwykle), "
                       "albo wymusić jego zakończenie: to, czego program nie zapisał, zostanie "
                       "utracone.\n\nWymusić zakończenie programu „%1”?")
            .arg(name),
        platform::MsgKind::Warning, platform::mbYes | platform::mbNo,
        QStringLiteral("%1 nie odpowiada").arg(name), platform::mbNo);
    m_ownDialogOpen = false;
    // Only for the close it asked about, and only while the program still does not answer.
    if (closer && closer == m_closer) {
        if (answer == platform::mrYes)
            closer->endIt();
        else
            closer->waitForIt();
    }
    afterOwnDialog();
}

void ToolHost::tellHeld()
{
    const QPointer<ToolCloser> closer = m_closer;
    if (!closer || !m_closingEntry || m_ownDialogOpen)
        return;
    const WindowId box = closer->heldBy();
    if (!box)
        return;
    const QString title = m_x11.titleOf(box);
    m_ownDialogOpen = true;
    // Beside the box it speaks of, both to be read.
    const platform::DialogKeepClear clear(
        QRect(m_x11.screenPosition(box), m_x11.sizeOf(box)).marginsAdded(m_x11.frameExtents(box)));
    platform::dialogs().message(
        QStringLiteral("Program „%1” czeka na odpowiedź w swoim okienku%2.\n"
                       "Odpowiedz na nie, a PRVB ponownie poprosi program o zamknięcie.")
            .arg(nameOf(*m_closingEntry), title.isEmpty() ? QString() : QStringLiteral(" „%1”").arg(title)),
        platform::MsgKind::Information, platform::mbOK);
    m_ownDialogOpen = false;
    // Its box in front, to be answered: the launcher turns to its program.
    if (closer && closer == m_closer && closer->heldBy() == box) {
        if (m_keyboard && m_closingEntry->frame && m_closingEntry->window != 0)
            m_keyboard->giveTo(m_closingEntry->window, DockKeyboard::Because::Clicked);
        else
            m_x11.activate(box);
    }
    afterOwnDialog();
}

void ToolHost::afterOwnDialog()
{
    if (!m_deferredOutcome || !m_closingEntry)
        return;
    const ToolCloser::Outcome outcome = *m_deferredOutcome;
    m_deferredOutcome.reset();
    toolClosed(m_closingEntry, outcome);
}

void ToolHost::toolClosed(const Entry *entry, ToolCloser::Outcome outcome)
{
    if (m_ownDialogOpen) {
        // Taken up once the launcher's own dialog has returned: a question about it has
        // nothing more to ask.
        m_deferredOutcome = outcome;
        platform::dialogs().closeQuestions();
        return;
    }
    m_closer->deleteLater();
    m_closer = nullptr;
    m_closingEntry = nullptr;
    sayWhatTheCloseWaitsFor();
    if (outcome != ToolCloser::Outcome::Stayed) {
        closeNext();
        return;
    }
    // The configurator answers and keeps its window: its user chose to stay, and it is not
    // ended from outside. The launcher stays with it.
    platform::dialogs().notify(
        QStringLiteral("Program „%1” pozostał otwarty, więc PRVB też pozostaje otwarty.\n"
                       "Aby zamknąć PRVB, zamknij najpierw okno tego programu.")
            .arg(nameOf(*entry)),
        platform::MsgKind::Warning);
    m_closing = false;
    closeDone(false);
}

void ToolHost::sayWhatTheCloseWaitsFor()
{
    QString text;
    if (m_closer && m_closingEntry) {
        const QString name = nameOf(*m_closingEntry);
        // The box or question the program shows now, the last one shown.
        WindowId box = 0;
        for (WindowId window : m_x11.shownWindowsOf(m_closingEntry->pid)) {
            if (m_x11.isDialog(window))
                box = window;
        }
        const QString title = box ? m_x11.titleOf(box) : QString();
        text = box ? QStringLiteral("Program „%1” czeka na odpowiedź w swoim okienku%2.\n"
                                    "Zamykanie PRVB czeka, aż ten program się zamknie.")
                         .arg(name, title.isEmpty() ? QString() : QStringLiteral(" „%1”").arg(title))
                   : QStringLiteral("Zamykanie PRVB czeka, aż program „%1” się zamknie.").arg(name);
    }
    if (text == m_closeWaitsFor)
        return;
    m_closeWaitsFor = text;
    emit closeWaitsForChanged(text);
}

void ToolHost::closeDone(bool closed)
{
    // Taken now: a close begun again meanwhile brings its own.
    std::function<void(bool)> done = std::move(m_onClosed);
    m_onClosed = nullptr;
    if (done)
        platform::post(this, [done, closed] { done(closed); });
}

} // namespace launcher
