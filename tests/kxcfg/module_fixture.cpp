/*
 * Brings a real main window into the state it has after block 00 was read, without any link. The
 * simulator's default block 00 is put in the form of a reply, decoded and applied to the window.
 * The session start and the codec reset must come before that, both for a new window and for one
 * used again.
 */
#include "module_fixture.h"

#include "kxcfg/block_codecs.h"
#include "kxcfg/device_info.h"
#include "kxcfg/text_table.h"
#include "sim/kx/kx_module_sim.h"

#include "platform/base_folder.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>

namespace kxtest {

void WindowTest::SetUp() { QFile::remove(platform::besideProgram(QStringLiteral("kxcfg.ini"))); }

void WindowTest::TearDown()
{
    // The window goes first, so that a state file written while it closes is removed as well.
    m_window.reset();
    QFile::remove(platform::besideProgram(QStringLiteral("kxcfg.ini")));
}

kxcfg::TfrmGPRS1 &WindowTest::moduleWindow(int firmware, quint32 serial)
{
    // The first call builds the window, later ones restart it, so references from earlier calls
    // stay valid until TearDown but show the newest module.
    if (!m_window) {
        m_window = windowWithModule(firmware, serial);
        return *m_window;
    }
    m_window->sessionStarting(0);
    m_window->codecs().resetForSession();
    useModule(*m_window, firmware, serial);
    return *m_window;
}

void typeText(QLineEdit *edit, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(edit, c.toLatin1());
        } else {
            // keyClick takes plain characters only, so a letter such as ł is sent as a key press
            // without a key code, carrying just its text.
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
    f->sessionStarting(0);
    f->codecs().resetForSession();
    useModule(*f, firmware, serial);
    return f;
}

QByteArray reply(int block, const QByteArray &contents) { return QByteArray(1, char(block)) + contents; }

QByteArray hex(const char *text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

} // namespace kxtest
