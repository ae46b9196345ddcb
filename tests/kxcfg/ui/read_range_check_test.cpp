// A module read is written back as it was read: every kind and firmware the simulated module plays
// holds values its firmware takes. A module that reports a value its firmware does not take is told
// at the read, with what "Programuj" will do with it, and the write then does just that.
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/link/config_session.h"

#include "sim/kx/kx_module_sim.h"
#include "sim/kx/kx_sample_blocks.h"

#include "platform/message_text.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>

using namespace kxcfg;
using namespace kxtest;

namespace {

class ReadRanges : public ModuleWindowTest
{
protected:
    // "Rozpocznij" over the optical head: the configuration read, the module kept awake; what the
    // read says has been shown.
    bool read()
    {
        click(f->btnStart);
        const bool done = vt.runUntil([&] { return f->session().isIdle() && !f->gbCfg->isHidden(); }, 300000);
        vt.advance(10);
        return done;
    }
    // "Programuj", to the end of the session.
    bool write()
    {
        click(f->btnProg);
        const bool done = ended();
        vt.advance(10);
        return done;
    }
    QList<QByteArray> blocks() const
    {
        QList<QByteArray> out;
        for (int b = 1; b <= 12; ++b)
            out << module->block(b);
        return out;
    }
};

QByteArray patched(QByteArray b, int offset, const QByteArray &bytes)
{
    return b.replace(offset, bytes.size(), bytes);
}

// Each kind at the edges of its firmware generations: the ROr-u below and from 1.04 (the scheduler),
// from 3.00 (larger packets, 38400 Bd), from 3.03 (only continuous GPRS), from 3.01 with a serial
// number above 100000 (no CLO port); the VA-1/ZO-3 10.00 (no NTP), 11.00 (larger packets), 11.02; the
// KXqm 20.00, 21.00 (larger packets), 21.02. Read, then "Programuj" at once: nothing is said at the
// read, the write is not refused, and the module holds what it held.
TEST_F(ReadRanges, EveryModuleTheSimulatorPlaysIsWrittenBackAsItWasRead)
{
    struct Row
    {
        int firmware;
        quint32 serial;
    };
    const Row rows[] = {
        {100, 0},       {103, 0},       {104, 100000},  {105, 100000}, {210, 100000},  {300, 100000},
        {303, 100000},  {305, 123456},  {403, 100000},  {499, 999999}, {1000, 0},      {1001, 0},
        {1100, 0},      {1101, 0},      {1102, 0},      {1199, 0},     {2000, 123456}, {2001, 123456},
        {2100, 123456}, {2102, 123456}, {2199, 123456},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.firmware);
        // A fresh program for each module: some firmware leaves choices disabled until it ends.
        closeWindow();
        openWindow();
        dialogs.clear();
        module->setFirmware(row.firmware, row.serial);
        const QList<QByteArray> before = blocks();
        ASSERT_TRUE(read());
        EXPECT_EQ(dialogs.texts(), QStringList());
        ASSERT_TRUE(write());
        EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Programowanie zakończono poprawnie.")});
        EXPECT_EQ(blocks(), before);
    }
}

// A KXqm 20.00 that reports packets of 2048 bytes (the size of 21.00), a ping time-out below the
// least its firmware takes and a meter-clock hour past 23: the read says each with its field, its
// value and what "Programuj" will do, in one box and its line. "Programuj" then refuses the packet
// size, as said; corrected, the write puts the least time-out in place and sends the hour as read.
TEST_F(ReadRanges, AValueOutOfTheFirmwaresRangeIsSaidAtTheRead)
{
    module->setFirmware(2000, 123456);
    module->setBlock(1, patched(sim::sampleBlock(2000, 1), 87, QByteArray("\x03\xE8", 2))); // 1000 ms
    module->setBlock(2, patched(sim::sampleBlock(2000, 2), 10, QByteArray("\x1E", 1)));     // 30 h
    module->setBlock(3, patched(sim::sampleBlock(2000, 3), 8, QByteArray("\x08\x00", 2)));  // 2048 B
    ASSERT_TRUE(read());
    const QString said = QStringLiteral(
        "Konfigurację odczytano, ale moduł (KXqm, firmware 20.00) podał wartości spoza zakresu, który "
        "przyjmuje jego firmware:\n"
        "„Przedawnienie PING [ms]” (Kontrola sieci): 1000 (najmniejsza wartość to 5000); "
        "„Programuj” zapisze w jej miejsce 5000.\n"
        "„Godzina ustawiania” (Ustawianie czasu w liczniku): 30 (największa wartość to 23); „Programuj” "
        "zapisze ją do modułu bez zmian.\n"
        "„Rozmiar pakietu [B]” (Konfiguracja portów): 2048 (największa wartość to 1372); „Programuj” nie "
        "zapisze konfiguracji, dopóki w tym polu nie będzie wartości od 1 do 1372.\n"
        "Sprawdź te pola przed zapisem konfiguracji do modułu.");
    ASSERT_EQ(dialogs.texts(), QStringList{said});
    EXPECT_EQ(dialogs.entries().constLast().kind, platform::MsgKind::Warning);
    EXPECT_EQ(kxLogLines(QStringLiteral("Read - ") + platform::logLine(said) + QStringLiteral("\r\n")), 1);

    dialogs.clear();
    click(f->btnProg);
    vt.advance(10);
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral(
                  "Wartość „2048” w polu „Rozmiar pakietu [B]” przekracza zakres odczytanego modułu (KXqm, "
                  "firmware 20.00): największa wartość to 1372. Konfiguracja nie została zapisana.")});
    EXPECT_TRUE(f->session().isIdle());

    dialogs.clear();
    f->edPacketSizeNr1->setText(QStringLiteral("1372"));
    ASSERT_TRUE(write());
    EXPECT_EQ(dialogs.texts(), QStringList{QStringLiteral("Programowanie zakończono poprawnie.")});
    EXPECT_EQ(module->block(1).mid(87, 2), QByteArray("\x13\x88", 2)); // 5000
    EXPECT_EQ(module->block(2).mid(10, 1), QByteArray("\x1E", 1));
    EXPECT_EQ(module->block(3).mid(8, 2), QByteArray("\x05\x5C", 2)); // 1372
}

} // namespace
