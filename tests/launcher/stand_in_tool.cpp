// A stand-in for a configurator in the launcher's tests: one window whose X11 class, timing and
// manners come from "<path>.conf" beside the path it was started with, in lines "key=value":
//   class=TfrmGPRS1     the X11 class (Qt takes it from the application name)
//   showAfterMs=6000    shows the window only after this time
//   showWhenTold=1      shows the window only once the test has made the file "<path>.show"
//   ignoreClose=1       refuses every close request
//   changeAfterMs=700   then takes the title "Zmieniony" and the size 400 x 260
//   changeWhenTold=1    the same once the test has made the file "<path>.change"
//   boxAfterMs=300      then shows a message box over its window (as a configurator's error
//                       message, through the programs' own dialogs), near the window's top left
//                       corner
//   askOnClose=1        asks its user whether to close (a question, as a configurator asks in the
//                       middle of a write) and closes only on "Tak"
//   questionClosesAfterMs=5500  then the write ends this long after the question came: the
//                       question closes by itself, the result is shown, and once it has been
//                       acknowledged the window closes (the close asked for goes on)
//   questionClosesWhenTold=1    the same once the test has made the file "<path>.ends"
//   focusFirstWhenTold=1        the program puts the focus on its first field once the test has
//                       made the file "<path>.focus" (on the field the file names, when it names one)
//   size=1179x709       the window's size (else 320 x 200)
//   at=93,29            where the window comes up on the screen (else where the toolkit puts it)
//   fields=24           that many text fields ("field1"...), taking the keys, spread over the window
//                       in a grid, 2 fields a row: Tab goes from one to the next
//   hangOnClose=1       stops answering anything when asked to close (hung)
//   viewerAfterMs=2500  then also shows a second window of its own (as a log viewer left
//                       open), which stays when the main window closes
//   viewerWhenTold=1    the same once the test has made the file "<path>.viewer"
// The user's answer to the box on the screen is the word the test writes into "<path>.answer":
// "yes", "no" or "ok" (the file is taken away once the box has been answered; a word written before
// the box it answers is up waits for it). A file "<path>.box" the test makes has it show the box of
// boxAfterMs at once (the file is taken away); a number in the file shows that many, one after
// another (each in its turn, once the one before has been answered).
// It notes what happens to it in "<path>.log", one line per event with its process id first:
// "started", "shown", "close", "position x y" (where Qt believes the window is on the screen),
// "box" (the box is up), "box painted" (it is on the screen, drawn), "box active" and "box inactive"
// (it became the window the keys go to, and stopped being it), "box gone" (it was answered or
// closed, whichever way), "viewer" (the second
// window is up; "viewer active", "viewer inactive" and "viewer key TEXT" as for the main window),
// "asked" (the close question is up), "result" (the question closed by itself and the result is
// up), "answer WORD" (the box was answered through the answer file), "press" (a mouse button went
// down in its window), "active" and "inactive" (its window became the one the keys go to, and
// stopped being it), "key TEXT" (a key typed into its window or one of its fields), "focus NAME X Y
// W H" (a field took the keyboard focus, where it is in the window), "focus set NAME" (the program
// put the focus on a field, told by the test).
#include "platform/dialogs.h"
#include "platform/widgets/qt_dialogs.h"
#include "platform/widgets/window_focus.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QMessageBox>
#include <QMoveEvent>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <utility>

#include <unistd.h>

namespace {

QString g_logPath;
QString g_answerPath;
QString g_boxPath;

void note(const QString &line)
{
    QFile log(g_logPath);
    if (log.open(QIODevice::Append | QIODevice::Text))
        log.write(QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationPid()).arg(line).toUtf8());
}

QMap<QString, QString> readSettings(const QString &path)
{
    QMap<QString, QString> settings;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return settings;
    for (const QByteArray &raw : file.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            settings.insert(line.left(eq), line.mid(eq + 1));
    }
    return settings;
}

// Answers the box on the screen when the test has written its answer.
void answerBox()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    QFile file(g_answerPath);
    if (!box || !file.open(QIODevice::ReadOnly))
        return;
    const QString answer = QString::fromUtf8(file.readAll()).trimmed();
    file.close();
    // A file the test has only begun to write is read again next time.
    if (answer.isEmpty())
        return;
    const QMessageBox::StandardButton button = answer == QStringLiteral("yes")  ? QMessageBox::Yes
                                               : answer == QStringLiteral("no") ? QMessageBox::No
                                                                                : QMessageBox::Ok;
    // An answer to a box that is not up yet (the result that follows the question on the screen)
    // waits for it.
    QAbstractButton *b = box->button(button);
    if (!b)
        return;
    file.remove();
    note(QStringLiteral("answer ") + answer);
    b->click();
}

class StandInWindow : public QWidget
{
public:
    enum class OnClose { Close, Ignore, Ask, Hang };
    // writeEnds: the file whose coming ends the write (none: empty).
    StandInWindow(OnClose onClose, int questionClosesAfterMs, QString writeEnds)
        : m_onClose(onClose), m_questionClosesAfterMs(questionClosesAfterMs),
          m_writeEnds(std::move(writeEnds))
    {
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        note(QStringLiteral("close"));
        switch (m_onClose) {
        case OnClose::Close: event->accept(); return;
        case OnClose::Ignore: event->ignore(); return;
        case OnClose::Hang:
            for (;;)
                ::pause();
        case OnClose::Ask: {
            // Through the programs' own dialogs, as a configurator asks in the middle of a write.
            QTimer::singleShot(0, this, [] { note(QStringLiteral("asked")); });
            bool ended = false;
            const qint64 asked = QDateTime::currentMSecsSinceEpoch();
            QTimer writeEnds;
            QObject::connect(&writeEnds, &QTimer::timeout, [&] {
                const bool due = m_questionClosesAfterMs > 0
                                     ? QDateTime::currentMSecsSinceEpoch() - asked >= m_questionClosesAfterMs
                                     : QFile::exists(m_writeEnds);
                if (ended || !due)
                    return;
                ended = true;
                platform::dialogs().closeQuestions();
            });
            if (m_questionClosesAfterMs > 0 || !m_writeEnds.isEmpty())
                writeEnds.start(50);
            const int answer = platform::dialogs().message(
                QStringLiteral("Trwa zapis.\nZamknąć okno i przerwać zapis?"),
                platform::MsgKind::Confirmation, platform::mbYes | platform::mbNo, {}, platform::mbNo);
            writeEnds.stop();
            if (ended) {
                // The write ended meanwhile: its result, then the close asked for goes on.
                QTimer::singleShot(0, this, [] { note(QStringLiteral("result")); });
                platform::dialogs().message(QStringLiteral("Zapis zakończono poprawnie."),
                                            platform::MsgKind::Information, platform::mbOK);
                event->accept();
                return;
            }
            if (answer == platform::mrYes)
                event->accept();
            else
                event->ignore();
            return;
        }
        }
    }
    void moveEvent(QMoveEvent *event) override
    {
        note(QStringLiteral("position %1 %2").arg(event->pos().x()).arg(event->pos().y()));
    }
    void mousePressEvent(QMouseEvent *) override { note(QStringLiteral("press")); }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!event->text().isEmpty())
            note(QStringLiteral("key ") + event->text());
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ActivationChange)
            note(isActiveWindow() ? QStringLiteral("active") : QStringLiteral("inactive"));
        QWidget::changeEvent(event);
    }

private:
    OnClose m_onClose;
    int m_questionClosesAfterMs;
    QString m_writeEnds;
};

// The second window of its own (a log viewer): notes when it becomes the window the keys go to and
// stops being it ("viewer active", "viewer inactive"), and the keys typed into it ("viewer key TEXT").
class ViewerWindow : public QWidget
{
protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (!event->text().isEmpty())
            note(QStringLiteral("viewer key ") + event->text());
    }
    void changeEvent(QEvent *event) override
    {
        if (event->type() == QEvent::ActivationChange)
            note(isActiveWindow() ? QStringLiteral("viewer active") : QStringLiteral("viewer inactive"));
        QWidget::changeEvent(event);
    }
};

// A message box over the window (as a configurator's error message), through the programs' own
// dialogs: it comes in its turn, in front with the keys, or waiting without them while another
// docked program is worked.
void showBox()
{
    platform::dialogs().notify(QStringLiteral("Nie można otworzyć portu /dev/ttyUSB9"),
                               platform::MsgKind::Error);
}

// Notes where the boxes stand and when they go, and puts each near the window's top left corner,
// where it does not cover the window's lower part; notes the keys typed into the fields and where a
// field that takes the focus is.
class Watcher : public QObject
{
public:
    explicit Watcher(QWidget &window) : m_window(window) { qApp->installEventFilter(this); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *box = qobject_cast<QMessageBox *>(watched);
        if (box && event->type() == QEvent::Show) {
            if (box->windowModality() != Qt::NonModal && box->parentWidget() &&
                box->parentWidget()->window() == &m_window)
                box->move(m_window.mapToGlobal(QPoint(0, 0)));
            note(QStringLiteral("box"));
        } else if (box && event->type() == QEvent::Paint && !m_painted.contains(box)) {
            // On the screen, once the toolkit has taken its showing in (and given it the keys, or
            // left them where they were).
            m_painted.append(box);
            note(QStringLiteral("box painted"));
        } else if (box && event->type() == QEvent::ActivationChange) {
            note(box->isActiveWindow() ? QStringLiteral("box active") : QStringLiteral("box inactive"));
        } else if (box && event->type() == QEvent::Hide) {
            m_painted.removeAll(box);
            note(QStringLiteral("box gone"));
        } else if (auto *field = qobject_cast<QLineEdit *>(watched); field && field->window() == &m_window) {
            if (event->type() == QEvent::KeyPress) {
                const QString text = static_cast<QKeyEvent *>(event)->text();
                if (!text.isEmpty() && text.at(0).isPrint())
                    note(QStringLiteral("key ") + text);
            } else if (event->type() == QEvent::FocusIn) {
                const QRect at(field->mapTo(&m_window, QPoint(0, 0)), field->size());
                note(QStringLiteral("focus %1 %2 %3 %4 %5")
                         .arg(field->objectName())
                         .arg(at.x())
                         .arg(at.y())
                         .arg(at.width())
                         .arg(at.height()));
            }
        }
        return false;
    }

private:
    QWidget &m_window;
    QList<QPointer<QMessageBox>> m_painted;
};

StandInWindow::OnClose onCloseOf(const QMap<QString, QString> &settings)
{
    const auto on = [&settings](const char *key) {
        return settings.value(QLatin1String(key)) == QStringLiteral("1");
    };
    if (on("hangOnClose"))
        return StandInWindow::OnClose::Hang;
    if (on("askOnClose"))
        return StandInWindow::OnClose::Ask;
    return on("ignoreClose") ? StandInWindow::OnClose::Ignore : StandInWindow::OnClose::Close;
}

} // namespace

int main(int argc, char **argv)
{
    const QString self = QString::fromLocal8Bit(argv[0]);
    g_logPath = self + QStringLiteral(".log");
    g_answerPath = self + QStringLiteral(".answer");
    g_boxPath = self + QStringLiteral(".box");
    const QMap<QString, QString> settings = readSettings(self + QStringLiteral(".conf"));
    QCoreApplication::setApplicationName(settings.value(QStringLiteral("class"), QStringLiteral("StandIn")));
    QApplication app(argc, argv);
    // As a configurator's main has it; its boxes are titled by the name it was started by ("KXCFG –
    // Błąd").
    platform::QtDialogs::installAsDefault();
    platform::setProgramShortName(QFileInfo(self).fileName());
    platform::nameFocusedControl();
    note(QStringLiteral("started"));

    StandInWindow window(onCloseOf(settings), settings.value(QStringLiteral("questionClosesAfterMs")).toInt(),
                         settings.value(QStringLiteral("questionClosesWhenTold")) == QStringLiteral("1")
                             ? self + QStringLiteral(".ends")
                             : QString());
    QTimer answers;
    QObject::connect(&answers, &QTimer::timeout, &answerBox);
    answers.start(100);
    window.setWindowTitle(QCoreApplication::applicationName());
    const QStringList size =
        settings.value(QStringLiteral("size"), QStringLiteral("320x200")).split(QLatin1Char('x'));
    window.resize(size.value(0).toInt(), size.value(1).toInt());
    if (const QStringList at = settings.value(QStringLiteral("at")).split(QLatin1Char(',')); at.size() == 2)
        window.move(at.value(0).toInt(), at.value(1).toInt());
    if (const int fields = settings.value(QStringLiteral("fields")).toInt(); fields > 0) {
        auto *grid = new QGridLayout(&window);
        for (int i = 0; i < fields; ++i) {
            auto *field = new QLineEdit(&window);
            field->setObjectName(QStringLiteral("field%1").arg(i + 1));
            grid->addWidget(field, i / 2, i % 2);
        }
    }
    const Watcher watcher(window);
    const auto show = [&window] {
        window.show();
        note(QStringLiteral("shown"));
    };
    // What comes after a time (KEYAfterMs), or once the test has made a file (KEYWhenTold: the file
    // "<path>.WHAT").
    const auto later = [&settings, &self, &window](const char *key, const char *what,
                                                   std::function<void()> fn) {
        if (settings.value(QLatin1String(key) + QStringLiteral("WhenTold")) == QStringLiteral("1")) {
            auto *told = new QTimer(&window);
            const QString path = self + QLatin1Char('.') + QLatin1String(what);
            QObject::connect(told, &QTimer::timeout, [told, path, fn] {
                if (!QFile::exists(path))
                    return;
                told->stop();
                fn();
            });
            told->start(100);
            return true;
        }
        const int ms = settings.value(QLatin1String(key) + QStringLiteral("AfterMs")).toInt();
        if (ms <= 0)
            return false;
        QTimer::singleShot(ms, &window, fn);
        return true;
    };
    if (!later("show", "show", show))
        show();
    ViewerWindow viewer;
    later("viewer", "viewer", [&viewer] {
        viewer.setWindowTitle(QStringLiteral("Podgląd"));
        viewer.resize(200, 120);
        // In the screen's lower right corner, clear of the docked windows and the launcher's side bar.
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            viewer.move(screen->availableGeometry().bottomRight() - QPoint(260, 200));
        viewer.show();
        viewer.activateWindow();
        note(QStringLiteral("viewer"));
    });
    later("focusFirst", "focus", [&window, &self] {
        QFile told(self + QStringLiteral(".focus"));
        QString name =
            told.open(QIODevice::ReadOnly) ? QString::fromUtf8(told.readAll()).trimmed() : QString();
        if (name.isEmpty())
            name = QStringLiteral("field1");
        if (auto *field = window.findChild<QLineEdit *>(name)) {
            field->setFocus();
            note(QStringLiteral("focus set ") + name);
        }
    });
    later("change", "change", [&window] {
        window.setWindowTitle(QStringLiteral("Zmieniony"));
        window.resize(400, 260);
    });
    const int boxAfterMs = settings.value(QStringLiteral("boxAfterMs")).toInt();
    if (boxAfterMs > 0)
        QTimer::singleShot(boxAfterMs, &window, [] { showBox(); });
    // A box on the test's request, or several.
    QObject::connect(&answers, &QTimer::timeout, &window, [] {
        QFile request(g_boxPath);
        if (!request.open(QIODevice::ReadOnly))
            return;
        const int count = std::max(1, request.readAll().trimmed().toInt());
        request.close();
        if (!request.remove())
            return;
        for (int i = 0; i < count; ++i)
            showBox();
    });
    return app.exec();
}
