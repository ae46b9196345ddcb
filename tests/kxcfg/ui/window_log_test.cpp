// The daily log kx.log tells what the window did with the module and with files: a session the
// window's close ends, whatever it was doing, and a configuration file saved or loaded, named.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/blocks/config_file_format.h"
#include "kxcfg/link/config_session.h"

#include "sim/kx/kx_module_sim.h"

#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

using namespace kxcfg;
using namespace kxtest;

namespace {

using WindowLog = ModuleWindowTest;

// "Rozpocznij", then the window closed while the module is woken, while a block's read is asked for
// again, once the read is complete, in the diagnostics and while a restart awaits its answer: the
// program asks nothing (no write runs), and the line of the close says what was under way and what
// the module holds.
TEST_F(WindowLog, ASessionTheCloseEndsHasItsLine)
{
    struct Row
    {
        const char *name;
        int interface, mode;
        int answered;   // the replies the module gives: 0 none, -1 every one
        QString status; // the window is closed once its status line begins with this; empty: once
                        // the module waits in configuration or diagnostics mode
        QString line;
    };
    const QString read = QStringLiteral("Odczytano bloki 00 (informacje o urządzeniu), 01");
    const QString closed = QStringLiteral(" - sesję z modułem zakończono zamknięciem okna: ");
    const Row rows[] = {
        {"silent module", 0, 0, 0, QStringLiteral("Budzenie modułu: ENTERCONFIG (próba 2)"),
         QStringLiteral("Read") + closed +
             QStringLiteral("trwało budzenie modułu (ENTERCONFIG wysłano 2 razy, moduł nie odpowiedział). Z "
                            "modułu nic nie odczytano; w module nic się nie zmieniło.")},
        // The answer to the wake-up word, blocks 00 and 01: block 02 is asked for again.
        {"silent after block 01", 0, 0, 3,
         QStringLiteral("Odczyt bloku 02: brak odpowiedzi modułu, ponawiam (próba 3 z 5)"),
         QStringLiteral("Read") + closed +
             QStringLiteral("trwało polecenie „Odczyt bloku 02” (próba 3 z 5). ") + read +
             QStringLiteral(". W module nic się nie zmieniło.")},
        {"read complete",
         0,
         0,
         -1,
         {},
         QStringLiteral("Read") + closed +
             QStringLiteral("konfigurację odczytano w całości, moduł czekał w trybie konfiguracji. ") + read +
             QStringLiteral(", 02, 03. W module nic się nie zmieniło.")},
        {"diagnostics",
         0,
         1,
         -1,
         {},
         QStringLiteral("Diagnostics") + closed +
             QStringLiteral(
                 "moduł czekał w trybie diagnostyki. Odczytano blok 00 (informacje o urządzeniu). W "
                 "module nic się nie zmieniło.")},
        // The answer to the wake-up word and block 00: the restart goes unanswered.
        {"restart", 2, 2, 2,
         QStringLiteral("Zapamiętanie konfiguracji i restart modułu: czekam na odpowiedź"),
         QStringLiteral("Restart") + closed +
             QStringLiteral("trwało polecenie „Zapamiętanie konfiguracji i restart modułu” (próba 1 z 5). "
                            "Polecenie restartu wysłano: moduł mógł je przyjąć i uruchomić się ponownie.")},
    };
    const auto closeNow = [this](const Row &row) {
        if (!row.status.isEmpty())
            return f->lblStatus->text().startsWith(row.status);
        return f->session().isIdle() && (!f->gbCfg->isHidden() || !f->gbDiagnostic->isHidden());
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        closeWindow();
        openWindow();
        dialogs.clear();
        const int before = kxLogLines(QStringLiteral("zamknięciem okna"));
        module->setFirmware(2100, 123456);
        module->faults.silent = row.answered == 0;
        module->faults.silentAfter = std::max(0, row.answered);
        startSession(row.interface, row.mode);
        ASSERT_TRUE(vt.runUntil([&] { return closeNow(row); }, 120000)) << f->lblStatus->text().toStdString();
        f->close();
        EXPECT_TRUE(f->isHidden());
        EXPECT_FALSE(f->session().isRunning());
        EXPECT_EQ(dialogs.texts(), QStringList());
        EXPECT_EQ(kxLogLines(u' ' + row.line + QStringLiteral("\r\n")), 1);
        EXPECT_EQ(kxLogLines(QStringLiteral("zamknięciem okna")), before + 1);
    }
}

// "Zapisz konfigurację" and "Wczytaj konfigurację" each have their line, naming the file; a file
// not written has only the line of its box.
TEST_F(WindowLog, AConfigurationFileSavedOrLoadedHasItsLine)
{
    auto f = windowWithModule(105, 100000);
    f->gbCfg->show();
    const QString file = QDir(configFolder()).filePath(QStringLiteral("dziennik.kxms"));
    QFile::remove(file);
    const int saved = kxLogLines(QStringLiteral("SaveCfg - "));
    dialogs.fileAnswers.push_back(file);
    f->btnSaveCfg->click();
    ASSERT_TRUE(QFile::exists(file));
    EXPECT_EQ(kxLogLines(QStringLiteral("SaveCfg - ")), saved + 1);
    EXPECT_EQ(kxLogLines(QStringLiteral(" : SaveCfg - Konfigurację zapisano w pliku %1.\r\n")
                             .arg(platform::quotedPath(file))),
              1);

    const int loaded = kxLogLines(QStringLiteral("LoadCfg - "));
    dialogs.fileAnswers.push_back(file);
    f->btnLoadCfg->click();
    EXPECT_EQ(dialogs.texts(), QStringList());
    EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - ")), loaded + 1);
    EXPECT_EQ(kxLogLines(QStringLiteral(" : LoadCfg - Konfigurację wczytano z pliku %1.\r\n")
                             .arg(platform::quotedPath(file))),
              1);

    // Into a folder that is not there: the box of the failure is its only line.
    dialogs.fileAnswers.push_back(QDir(configFolder()).filePath(QStringLiteral("brak/plik.kxms")));
    f->btnSaveCfg->click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(kxLogLines(QStringLiteral("SaveCfg - ")), saved + 2);
    EXPECT_EQ(kxLogLines(QStringLiteral("SaveCfg - Nie można zapisać konfiguracji.")), 1);
    QFile::remove(file);
}

} // namespace
