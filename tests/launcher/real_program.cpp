#include "real_program.h"

#include "tests/launcher/desktop_input.h"
#include "tests/support/wait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

namespace desktop_test {

EnvironmentScope::~EnvironmentScope()
{
    for (auto it = m_saved.cbegin(); it != m_saved.cend(); ++it) {
        if (it.value())
            qputenv(it.key().constData(), *it.value());
        else
            qunsetenv(it.key().constData());
    }
}

void EnvironmentScope::set(const char *name, const QByteArray &value)
{
    if (!m_saved.contains(name))
        m_saved.insert(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
    qputenv(name, value);
}

quint16 startSimulator(QProcess &process, const QString &program, const QStringList &arguments)
{
    process.start(program, arguments);
    if (!process.waitForStarted(kEventLimitMs) || !process.waitForReadyRead(kEventLimitMs))
        return 0;
    // The first line it prints is the address it has bound.
    const QString line = QString::fromLocal8Bit(process.readLine());
    const QRegularExpressionMatch port =
        QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(line);
    return port.hasMatch() ? port.captured(1).toUShort() : 0;
}

QByteArray storedBlock(const QString &stateFile, const char *number)
{
    QFile file(stateFile);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(QByteArray(number) + ": "))
            return line.mid(int(qstrlen(number)) + 2).trimmed();
    }
    return {};
}

void loadProbe(EnvironmentScope &env, const QString &folder, const QStringList &controls)
{
    QDir().mkpath(folder);
    env.set("QT_PLUGIN_PATH", PROBE_PLUGIN_PATH);
    env.set("QT_QPA_GENERIC_PLUGINS", "kxsuiteprobe");
    env.set("KXSUITE_PROBE_DIR", QFile::encodeName(folder));
    env.set("KXSUITE_PROBE_WIDGETS", controls.join(QLatin1Char(',')).toUtf8());
}

ProbeView readProbe(const QString &path)
{
    ProbeView view;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return view;
    const auto rectAt = [](const QStringList &f, int i) {
        return QRect(f[i].toInt(), f[i + 1].toInt(), f[i + 2].toInt(), f[i + 3].toInt());
    };
    const auto rest = [](const QStringList &f, int from) { return f.mid(from).join(QLatin1Char(' ')); };
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QStringList f = QString::fromUtf8(raw).split(QLatin1Char(' '));
        if (f[0] == QStringLiteral("widget") && f.size() >= 9) {
            // A name may be had by more than one widget: the one shown counts.
            if (view.shown(f[1]))
                continue;
            view.controls[f[1]] = {f[2] == QStringLiteral("1"), f[3] == QStringLiteral("1"),
                                   f[4] == QStringLiteral("1"), rectAt(f, 5), rest(f, 9)};
        } else if (f[0] == QStringLiteral("tab") && f.size() >= 8) {
            view.tabs[f[3]] = rectAt(f, 4);
        } else if (f[0] == QStringLiteral("item") && f.size() >= 7) {
            view.items[f[1]][f[2].toInt()] = rectAt(f, 3);
        } else if (f[0] == QStringLiteral("checked") && f.size() == 2) {
            view.checked << f[1];
        } else if (f[0] == QStringLiteral("focus") && f.size() == 3) {
            view.focus = f[1];
            view.focusMoves = f[2].toInt();
        } else if (f[0] == QStringLiteral("focus-rect") && f.size() == 5) {
            view.focusRect = rectAt(f, 1);
        } else if (f[0] == QStringLiteral("active") && f.size() == 2) {
            view.active = f[1];
        } else if (f[0] == QStringLiteral("ticks") && f.size() == 2) {
            view.ticks = f[1].toInt();
        } else if (f[0] == QStringLiteral("modal")) {
            view.modal = rest(f, 1).replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        } else if (f[0] == QStringLiteral("modal-window") && f.size() == 2) {
            view.modalWindow = f[1].toULong();
        } else if (f[0] == QStringLiteral("button") && f.size() >= 6) {
            view.buttons[rest(f, 5).remove(QLatin1Char('&'))] = rectAt(f, 1);
        }
    }
    return view;
}

ProgramWindow::ProgramWindow(QString probeFolder) : m_folder(std::move(probeFolder)) {}

void ProgramWindow::attach(const launcher::X11Windows &x11, qint64 pid, WindowId window)
{
    m_x11 = &x11;
    m_pid = pid;
    m_window = window;
}

ProbeView ProgramWindow::probe() const
{
    return readProbe(QDir(m_folder).filePath(QString::number(m_pid)));
}

bool ProgramWindow::waitProbe(const std::function<bool(const ProbeView &)> &done, int ms) const
{
    return QTest::qWaitFor([&] { return done(probe()); }, ms);
}

bool ProgramWindow::waitProbe(const std::function<bool(const ProbeView &)> &done) const
{
    return waitProbe(done, kEventLimitMs);
}

::testing::AssertionResult ProgramWindow::waitText(const QString &name, const QString &text, int ms) const
{
    if (waitProbe([&](const ProbeView &v) { return v.text(name) == text; }, ms))
        return ::testing::AssertionSuccess();
    const ProbeView now = probe();
    return ::testing::AssertionFailure()
           << name.toStdString() << " shows \"" << now.text(name).toStdString() << "\", not \""
           << text.toStdString() << "\"; the box: \"" << now.modal.toStdString() << '"';
}

::testing::AssertionResult ProgramWindow::waitText(const QString &name, const QString &text) const
{
    return waitText(name, text, kEventLimitMs);
}

bool ProgramWindow::waitProgramTime(int ms) const
{
    // The last snapshot may be up to one interval old: one more.
    constexpr int snapshotMs = 100;
    const int until = probe().ticks + (ms + snapshotMs - 1) / snapshotMs + 1;
    return waitProbe([&](const ProbeView &v) { return v.ticks >= until; });
}

void ProgramWindow::clickIn(QRect rect) const
{
    ASSERT_TRUE(rect.isValid());
    clickAt(m_x11->screenPosition(m_window) + rect.center());
}

QRect ProgramWindow::settledPlace(const std::function<QRect(const ProbeView &)> &place) const
{
    // A control just shown, or whose window has just changed, is laid out a moment later: a snapshot
    // taken in between tells where it was. The place once a later snapshot tells the same.
    QRect seen;
    int seenAt = 0;
    QRect settled;
    static_cast<void>(waitProbe([&](const ProbeView &v) {
        const QRect now = place(v);
        if (!now.isValid() || now != seen) {
            seen = now;
            seenAt = v.ticks;
            return false;
        }
        if (v.ticks == seenAt)
            return false;
        settled = now;
        return true;
    }));
    return settled;
}

QRect ProgramWindow::place(const QString &name) const
{
    return settledPlace(
        [&](const ProbeView &v) { return v.shown(name) ? v.controls.value(name).rect : QRect(); });
}

void ProgramWindow::click(const QString &name) const
{
    const QRect rect = settledPlace([&](const ProbeView &v) {
        const ProbeView::Control c = v.controls.value(name);
        return c.shown && c.enabled ? c.rect : QRect();
    });
    ASSERT_NO_FATAL_FAILURE(clickIn(rect))
        << name.toStdString() << (probe().shown(name) ? " is not enabled" : " is not shown");
}

void ProgramWindow::clickTab(const QString &page) const
{
    ASSERT_NO_FATAL_FAILURE(clickIn(settledPlace([&](const ProbeView &v) { return v.tabs.value(page); })))
        << page.toStdString();
}

void ProgramWindow::clickItem(const QString &group, int index) const
{
    ASSERT_NO_FATAL_FAILURE(clickIn(settledPlace([&](const ProbeView &v) {
        return v.items.value(group).value(index);
    }))) << group.toStdString()
         << ' ' << index;
}

void ProgramWindow::retype(const QString &name, const QString &text) const
{
    ASSERT_NO_FATAL_FAILURE(click(name));
    // The keys go where the X server sends them at once; the click reaches the program first.
    ASSERT_TRUE(waitProbe([&](const ProbeView &v) { return v.controls.value(name).focused; }))
        << name.toStdString();
    typeWithControl('a');
    typeText(text);
    ASSERT_TRUE(waitProbe([&](const ProbeView &v) { return v.text(name) == text; }))
        << name.toStdString() << ": " << probe().text(name).toStdString();
}

bool ProgramWindow::waitBox(const QString &text, int ms) const
{
    return waitProbe([&](const ProbeView &v) { return v.modal.contains(text); }, ms);
}

void ProgramWindow::clickBoxButton(const QString &button) const
{
    const ProbeView view = probe();
    ASSERT_TRUE(view.buttons.contains(button))
        << button.toStdString() << " not in " << QStringList(view.buttons.keys()).join(u',').toStdString();
    const WindowId box = view.modalWindow;
    ASSERT_NE(box, 0u);
    // The box goes once the program has taken the click, and then from what the probe tells,
    // unless the program has ended.
    const auto gone = [&] {
        return !m_x11->shownWindowsOf(m_pid).contains(box) &&
               (probe().modalWindow != box || !m_x11->isShown(m_window));
    };
    // A window manager shows the box a moment after the program has opened it and may place it
    // once more just after: the click goes where the box has stood still a moment, and once more
    // if the box is still there a while later (a click that went where the box or its button no
    // longer was).
    QElapsedTimer waited;
    waited.start();
    while (!gone()) {
        ASSERT_LT(waited.elapsed(), kEventLimitMs)
            << "the box stays: \"" << probe().modal.toStdString() << '"';
        if (!m_x11->shownWindowsOf(m_pid).contains(box)) {
            QTest::qWait(50);
            continue;
        }
        // Where the button is now: a box lays itself out once more as it is shown. The same in the
        // program's next snapshot, the box where it was.
        const ProbeView now = probe();
        const QPoint at = m_x11->screenPosition(box);
        ProbeView next;
        static_cast<void>(waitProbe(
            [&](const ProbeView &v) {
                next = v;
                return v.ticks != now.ticks;
            },
            kEventLimitMs));
        if (now.modalWindow != box || !now.buttons.contains(button) || next.modalWindow != box ||
            next.buttons.value(button) != now.buttons.value(button) || m_x11->screenPosition(box) != at ||
            !m_x11->shownWindowsOf(m_pid).contains(box)) {
            continue;
        }
        clickAt(at + now.buttons[button].center());
        static_cast<void>(QTest::qWaitFor(gone, 3000)); // gone or not: the loop looks again
    }
}

void ProgramWindow::answer(const QString &text, const QString &button, int ms) const
{
    ASSERT_TRUE(waitBox(text, ms)) << "no box with \"" << text.toStdString() << "\"; the box shows \""
                                   << probe().modal.toStdString() << '"';
    ASSERT_NO_FATAL_FAILURE(clickBoxButton(button));
}

} // namespace desktop_test
