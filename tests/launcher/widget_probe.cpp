// A Qt plugin the launcher's tests load into a real configurator (QT_QPA_GENERIC_PLUGINS=
// kxsuiteprobe, QT_PLUGIN_PATH): it tells where the program's controls are, so that the test can
// click and type into them through the X server as a technician does. It changes nothing in the
// program.
//
// Every 100 ms it writes to "<KXSUITE_PROBE_DIR>/<process id>" (replaced whole) one line per
// widget named in KXSUITE_PROBE_WIDGETS (names separated by commas):
//   widget NAME SHOWN ENABLED FOCUSED X Y W H TEXT
//                                              (FOCUSED: it has its window's focus; X Y: in its
//                                              window; TEXT: a line edit's, a spin box's, a
//                                              button's or a label's text, a label's lines joined
//                                              by blanks)
//   tab NAME INDEX PAGE X Y W H TEXT           (each tab of a named tab widget, PAGE: the name of
//                                               its page)
//   item NAME INDEX X Y W H TEXT               (each radio button of a named group box)
//   checked NAME                               (a named check box or button that is ticked)
//   focus NAME COUNT                           (the object name of the widget with the keyboard
//                                              focus, else CLASS@NAME of the nearest named widget
//                                              it lies in, and how often the focus has moved)
//   focus-rect X Y W H                         (where that widget is in its window)
//   active NAME                                (the program has a window that is active, the one
//                                              the keys go to: its name as focus names it)
//   ticks COUNT                                (how many snapshots the program has taken: its own
//                                              event loop's time, in tenths of a second)
// and, while a modal box or dialog is open:
//   modal TEXT                                 (line breaks as \n)
//   modal-window ID                            (its X11 window)
//   button X Y W H TEXT                        (each of its buttons, in the box)
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QDir>
#include <QGenericPlugin>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QSaveFile>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

namespace {

QString place(const QWidget *w, const QRect &rect)
{
    const QPoint at = w->mapTo(w->window(), rect.topLeft());
    return QStringLiteral("%1 %2 %3 %4").arg(at.x()).arg(at.y()).arg(rect.width()).arg(rect.height());
}

// A widget's object name, else its class (and the name of the nearest named widget it lies in).
QString nameOf(const QWidget *w)
{
    if (!w->objectName().isEmpty())
        return w->objectName();
    QString name = QString::fromLatin1(w->metaObject()->className());
    for (const QWidget *up = w->parentWidget(); up; up = up->parentWidget()) {
        if (!up->objectName().isEmpty())
            return name + QLatin1Char('@') + up->objectName();
    }
    return name;
}

QString textOf(const QWidget *w)
{
    if (const auto *edit = qobject_cast<const QLineEdit *>(w))
        return edit->text();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(w))
        return spin->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(w))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(w))
        return label->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
    return {};
}

class WidgetProbe : public QObject
{
public:
    WidgetProbe()
    {
        const QString folder = qEnvironmentVariable("KXSUITE_PROBE_DIR");
        if (folder.isEmpty())
            return;
        m_path = QDir(folder).filePath(QString::number(QCoreApplication::applicationPid()));
        for (const QString &name : qEnvironmentVariable("KXSUITE_PROBE_WIDGETS").split(QLatin1Char(',')))
            m_names << name.trimmed();
        connect(&m_timer, &QTimer::timeout, this, &WidgetProbe::write);
        m_timer.start(100);
    }

private:
    void write()
    {
        auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
        if (!app)
            return;
        // (The probe is made while the application object is still being made.)
        if (!m_focusWatched) {
            m_focusWatched = true;
            connect(app, &QApplication::focusChanged, this, [this] { ++m_focusMoves; });
        }
        QStringList lines;
        for (QWidget *w : QApplication::allWidgets()) {
            if (!m_names.contains(w->objectName()))
                continue;
            lines << QStringLiteral("widget %1 %2 %3 %4 %5 %6")
                         .arg(w->objectName())
                         .arg(w->isVisible() ? 1 : 0)
                         .arg(w->isEnabled() ? 1 : 0)
                         .arg(w->window()->focusWidget() == w ? 1 : 0)
                         .arg(place(w, w->rect()), textOf(w));
            if (const auto *b = qobject_cast<const QAbstractButton *>(w);
                b && b->isCheckable() && b->isChecked())
                lines << QStringLiteral("checked %1").arg(w->objectName());
            if (const auto *tabs = qobject_cast<const QTabWidget *>(w)) {
                for (int i = 0; i < tabs->count(); ++i) {
                    lines << QStringLiteral("tab %1 %2 %3 %4 %5")
                                 .arg(w->objectName())
                                 .arg(i)
                                 .arg(tabs->widget(i)->objectName(),
                                      place(tabs->tabBar(), tabs->tabBar()->tabRect(i)), tabs->tabText(i));
                }
            }
            if (qobject_cast<const QGroupBox *>(w)) {
                const QList<QRadioButton *> items = w->findChildren<QRadioButton *>();
                for (int i = 0; i < items.size(); ++i) {
                    lines << QStringLiteral("item %1 %2 %3 %4")
                                 .arg(w->objectName())
                                 .arg(i)
                                 .arg(place(items[i], items[i]->rect()), items[i]->text());
                }
            }
        }
        if (const QWidget *focus = QApplication::focusWidget()) {
            lines << QStringLiteral("focus %1 %2").arg(nameOf(focus)).arg(m_focusMoves);
            lines << QStringLiteral("focus-rect ") + place(focus, focus->rect());
        }
        if (const QWidget *active = QApplication::activeWindow())
            lines << QStringLiteral("active ") + nameOf(active);
        lines << QStringLiteral("ticks %1").arg(++m_ticks);
        if (QWidget *modal = QApplication::activeModalWidget()) {
            const auto *box = qobject_cast<const QMessageBox *>(modal);
            lines << QStringLiteral("modal ") + (box ? box->text() : modal->windowTitle())
                                                    .replace(QLatin1Char('\n'), QStringLiteral("\\n"));
            if (const QWindow *window = modal->windowHandle())
                lines << QStringLiteral("modal-window %1").arg(window->winId());
            for (const QAbstractButton *b : modal->findChildren<QAbstractButton *>()) {
                if (b->isVisible())
                    lines << QStringLiteral("button %1 %2").arg(place(b, b->rect()), b->text());
            }
        }
        const QByteArray text = lines.join(QLatin1Char('\n')).toUtf8() + '\n';
        // Written every time, the count of ticks changed: a test tells from it how far the program
        // has come in its own time.
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size())
            static_cast<void>(file.commit());
    }

    QString m_path;
    QStringList m_names;
    QTimer m_timer;
    bool m_focusWatched = false;
    int m_focusMoves = 0;
    int m_ticks = 0;
};

} // namespace

class WidgetProbePlugin : public QGenericPlugin
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID QGenericPluginFactoryInterface_iid FILE "widget_probe.json")
public:
    QObject *create(const QString &, const QString &) override { return new WidgetProbe; }
};

#include "widget_probe.moc"
