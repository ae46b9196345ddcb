/*
 * Gives tests a main window with a module behind it, by two routes. WindowTest applies block 00
 * straight to the window without setting a port; ModuleWindowTest puts a simulated module behind a
 * fake port and lets requests and replies run in virtual time. Both clear the settings file and
 * any kept write before and after a test, so that one test cannot feed the next. In the simulated
 * setup the window must go before the module and the link, and what a test wants to keep from the
 * module has to be copied before that.
 */
#include "module_fixture.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/blocks/unfinished_write_file.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/ui/block_codecs.h"
#include "platform/widgets/radio_group.h"
#include "sim/kx/kx_module_sim.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/port.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace kxtest {

void WindowTest::removeKeptWrite()
{
    for (const QString &path : {kxcfg::legacyUnfinishedWriteFileName(), kxcfg::unfinishedWriteFolder()}) {
        const QFileInfo kept(path);
        QDir folder = kept.dir();
        for (const QFileInfo &i : folder.entryInfoList({kept.fileName() + QLatin1Char('*')},
                                                       QDir::AllEntries | QDir::System | QDir::Hidden)) {
            // A link to a folder is treated as a file, so that only the link goes and the folder
            // it points to keeps its contents.
            if (i.isDir() && !i.isSymLink())
                QDir(i.filePath()).removeRecursively();
            else
                QFile::remove(i.filePath());
        }
    }
}

void WindowTest::SetUp()
{
    QFile::remove(platform::besideProgram(QStringLiteral("kxcfg.ini")));
    removeKeptWrite();
}

void WindowTest::TearDown()
{
    // The window goes first, so that a file it may leave while being destroyed is still removed
    // below.
    m_window.reset();
    QFile::remove(platform::besideProgram(QStringLiteral("kxcfg.ini")));
    removeKeptWrite();
}

kxcfg::TfrmGPRS1 &WindowTest::moduleWindow(int firmware, quint32 serial)
{
    if (!m_window) {
        m_window = windowWithModule(firmware, serial);
        return *m_window;
    }
    // Later calls repeat the steps of windowWithModule on the same window. A reference from an
    // earlier call stays valid, but shows the new module from here on.
    m_window->sessionStarting(kxcfg::LinkInterface::OptoUsb);
    m_window->codecs().resetForSession();
    useModule(*m_window, firmware, serial);
    return *m_window;
}

ModuleWindowTest::ModuleWindowTest() = default;
ModuleWindowTest::~ModuleWindowTest() = default;

void ModuleWindowTest::SetUp()
{
    WindowTest::SetUp();
    openWindow();
}

void ModuleWindowTest::openWindow()
{
    f = std::make_unique<kxcfg::TfrmGPRS1>();
    f->show();
    port = new platform::FakePort;
    f->setPort(port);
    link = std::make_unique<sim::FakePortLink>(port);
    module = std::make_unique<sim::KxModuleSim>(link.get());
    // Every write is noted before the module gets it.
    auto deliver = port->onPeerReceive;
    // The lambda holds a copy of the handler it replaces. Calling port->onPeerReceive from inside
    // it would call the lambda itself again without end.
    port->onPeerReceive = [this, deliver](const QByteArray &bytes) {
        writes.append({vt.tickCount(), int(bytes.size())});
        deliver(bytes);
    };
    f->cbCOM->setEditText(QStringLiteral("/dev/ttyUSB0"));
    f->edIP->setText(QStringLiteral("10.0.0.1"));
}

void ModuleWindowTest::closeWindow()
{
    // The window closes its port, which the link still watches.
    f.reset();
    module.reset();
    link.reset();
}

void ModuleWindowTest::restartProgram()
{
    // The contents are copied out first because closeWindow destroys the simulator that holds
    // them.
    QList<QByteArray> blocks;
    for (int n = 0; n <= 12; ++n)
        blocks << module->block(n);
    closeWindow();
    // Only the second run's writes are kept. Virtual time is not set back, so their ticks go on
    // from where the first run stopped.
    writes.clear();
    openWindow();
    for (int n = 0; n <= 12; ++n)
        module->setBlock(n, blocks[n]);
}

void ModuleWindowTest::TearDown()
{
    closeWindow();
    WindowTest::TearDown();
}

void ModuleWindowTest::click(QWidget *w)
{
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

void ModuleWindowTest::startSession(int interface, int mode)
{
    f->rgInterface->setItemIndex(interface);
    f->rgMode->setItemIndex(mode);
    click(f->btnStart);
}

bool ModuleWindowTest::ended(qint64 ms)
{
    return vt.runUntil([&] { return !f->session().isRunning(); }, ms);
}

void ModuleWindowTest::breakOff(bool closing, int answer)
{
    // Queued before the click or the close, since the question can come up while that call is
    // still running.
    if (answer != platform::mrNone) // else Return: the question's default
        dialogs.messageAnswers.push_back(answer);
    if (closing)
        f->close();
    else
        click(f->btnEnd);
    vt.runUntil([&] { return !f->session().isRunning(); }, 120000);
    vt.advance(10); // what is said once the last reply has been handled
}

QStringList ModuleWindowTest::requests(int from) const
{
    QStringList out;
    const auto &all = module->requests();
    // A request of type 1 whose data starts with 0 gives "01 00", one without data gives "01 --".
    // Hexadecimal letters come out in upper case, so block 12 reads "0C" and expected texts must
    // be written that way.
    for (qsizetype i = from; i < all.size(); ++i)
        out << QStringLiteral("%1 %2")
                   .arg(all[i].type, 2, 16, QLatin1Char('0'))
                   .arg(all[i].data.isEmpty()
                            ? QStringLiteral("--")
                            : QStringLiteral("%1").arg(quint8(all[i].data[0]), 2, 16, QLatin1Char('0')))
                   .toUpper();
    return out;
}

QList<qint64> ModuleWindowTest::ticksOf(const QString &request, int from) const
{
    QList<qint64> out;
    // Taken from index 0, not from `from`, so that i means the same request here and in
    // module->requests().
    const QStringList all = requests();
    for (qsizetype i = from; i < all.size(); ++i) {
        if (all[i] == request)
            out << module->requests()[i].tick;
    }
    return out;
}

int kxLogLines(const QString &text)
{
    QFile log(QDir(platform::dailyLogFolder(platform::baseFolder(), platform::now().date()))
                  .filePath(QStringLiteral("kx.log.txt")));
    if (!log.open(QIODevice::ReadOnly))
        return 0;
    // Occurrences are counted, so a line that holds the text twice adds two.
    return int(QString::fromUtf8(log.readAll()).count(text));
}

void typeText(QLineEdit *edit, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            // QTest::keyClick takes a plain char, so other letters go in as a key press with key
            // code 0 that carries the letter as its text, which is what a line edit inserts.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(edit, &press);
        }
    }
}

void useModule(kxcfg::TfrmGPRS1 &f, int firmware, quint32 serial)
{
    const QByteArray block00 = sim::KxModuleSim::defaultBlock00(firmware, serial);
    f.applyDeviceInfo(kxcfg::DecodeBlock00(reply(0, block00), [](int n) { return kxcfg::GetText(n); }));
}

std::unique_ptr<kxcfg::TfrmGPRS1> windowWithModule(int firmware, quint32 serial)
{
    auto f = std::make_unique<kxcfg::TfrmGPRS1>();
    f->show();
    f->sessionStarting(kxcfg::LinkInterface::OptoUsb);
    f->codecs().resetForSession();
    useModule(*f, firmware, serial);
    return f;
}

QByteArray reply(int block, const QByteArray &contents)
{
    return QByteArray(1, char(block)) + contents;
}

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

} // namespace kxtest
