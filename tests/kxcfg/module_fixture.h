#pragma once

// The main window with a module read: its kind, firmware and serial number known, as block 00
// leaves them.
#include "kxcfg/report_values.h"
#include "kxcfg/tfrm_gprs1.h"

#include "platform/dialogs.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <ostream>

#include <gtest/gtest.h>

class QLineEdit;

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QByteArray &b, std::ostream *os) { *os << b.toHex(' ').toStdString(); }
QT_END_NAMESPACE

namespace kxtest {

// Tests of the main window: dialogs answered by a recorder, and no form state file left behind
// for the next window to restore.
class WindowTest : public ::testing::Test
{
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
