#pragma once

// The main window with a module read: its kind, firmware and serial number known, as block 00
// leaves them.
#include "kxcfg/report/report_values.h"
#include "kxcfg/ui/tfrm_gprs1.h"

#include "platform/dialogs.h"
#include "platform/time_source.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

class QLineEdit;

namespace platform {
class FakePort;
}
namespace sim {
class FakePortLink;
class KxModuleSim;
} // namespace sim

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << b.toHex(' ').toStdString();
}
QT_END_NAMESPACE

namespace kxtest {

// Tests of the main window: dialogs answered by a recorder, and no form state file left behind
// for the next window to restore.
class WindowTest : public ::testing::Test
{
public:
    // The values of a stopped write kept beside the program, and what was set aside of them.
    static void removeKeptWrite();

protected:
    void SetUp() override;
    void TearDown() override;

    // One window for the rows of a table: every call starts a new session on it with that
    // module (the controls back to their first state, the module's block 00 applied).
    kxcfg::TfrmGPRS1 &moduleWindow(int firmware, quint32 serial = 0);

    platform::DialogRecorder dialogs;

private:
    std::unique_ptr<kxcfg::TfrmGPRS1> m_window;
};

// The main window with a simulated module behind its port, in virtual time: the technician
// sets up the session strip and presses the buttons.
class ModuleWindowTest : public WindowTest
{
protected:
    platform::VirtualTime vt{QDateTime(QDate(2030, 1, 2), QTime(3, 4, 5))};
    std::unique_ptr<kxcfg::TfrmGPRS1> f;
    platform::FakePort *port = nullptr;
    std::unique_ptr<sim::FakePortLink> link;
    std::unique_ptr<sim::KxModuleSim> module;
    // Every write to the port: when, and how many bytes.
    struct Write
    {
        qint64 tick;
        int size;
    };
    QList<Write> writes;

    ModuleWindowTest();
    ~ModuleWindowTest() override;
    void SetUp() override;
    void TearDown() override;
    // A shown window with its port and the module behind it; and all of them gone again.
    void openWindow();
    void closeWindow();
    // The program ends and starts again: a new window over the same folder beside the program,
    // the module holding what the first one left in it.
    void restartProgram();

    void click(QWidget *w);
    // Chooses the interface and the mode (as clicks would) and presses "Rozpocznij".
    void startSession(int interface, int mode);
    // Runs until the session is over.
    bool ended(qint64 ms = 300000);
    // Breaks off the write or update under way with "Zakończ", or by closing the window, giving
    // this answer to the question asked first; runs until the session is over.
    // answer mrNone: Return, the question's default.
    void breakOff(bool closing, int answer);
    // The requests the module received from index `from` on, as "type code" ("01 00").
    QStringList requests(int from = 0) const;
    // The ticks at which the module received that request.
    QList<qint64> ticksOf(const QString &request, int from = 0) const;
};

// The lines of today's daily log kx.log (today by the time source) that hold this text.
int kxLogLines(const QString &text);

// Types the text into the edit key by key (letters beyond ASCII too).
void typeText(QLineEdit *edit, const QString &text);

// Makes the window's module one of that firmware (major x 100 + minor) and serial number, as
// its block 00 says.
void useModule(kxcfg::TfrmGPRS1 &f, int firmware, quint32 serial = 0);
// A shown window (offscreen) with a session started and that module read.
std::unique_ptr<kxcfg::TfrmGPRS1> windowWithModule(int firmware, quint32 serial = 0);

// A reply's data: the block number, then the contents.
QByteArray reply(int block, const QByteArray &contents);
// Hexadecimal text with or without blanks as bytes.
QByteArray hex(const char *text);

} // namespace kxtest
