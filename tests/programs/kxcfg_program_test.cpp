// KXCFG run as the technician runs it, the module played by kx-sim: a write the module dies in
// the middle of, the window closed and the program started again; a question about the write
// left open while the write ends.
#include "tests/programs/program_fixture.h"

#include <QFileInfo>

namespace {

using namespace program_test;

const QString Written = QStringLiteral("Programowanie zakończono poprawnie.");

class KxcfgProgramTest : public ProgramTest
{
protected:
    // kx-sim as a ROr-u (whose block 03 holds the packet size), with its further options.
    void startModule(const QStringList &options = {})
    {
        ProgramTest::startModule(QStringLiteral(KX_SIM_PATH),
                                 QStringList{QStringLiteral("--firmware"), QStringLiteral("105")} + options);
    }
    void startKxcfg()
    {
        startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1",
                     {QStringLiteral("btnStart"), QStringLiteral("btnProg"), QStringLiteral("btnEnd"),
                      QStringLiteral("rgInterface"), QStringLiteral("edIP"), QStringLiteral("edConfigPort"),
                      QStringLiteral("PCTRL"), QStringLiteral("edAPN"), QStringLiteral("edPacketSizeNr1")});
    }
    // "GPRS", the module's address and port typed.
    void chooseModule()
    {
        ASSERT_NO_FATAL_FAILURE(window.clickItem(QStringLiteral("rgInterface"), 2));
        ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("edIP")); }));
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edIP"), QStringLiteral("127.0.0.1")));
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edConfigPort"), QString::number(port)));
    }
    // "Rozpocznij": the configuration is read.
    void read()
    {
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnStart")));
        ASSERT_TRUE(
            window.waitProbe([](const ProbeView &v) { return !v.shown(QStringLiteral("btnStart")); }));
    }
    static bool readDone(const ProbeView &v)
    {
        return v.shown(QStringLiteral("edAPN")) && v.enabled(QStringLiteral("btnProg")) && v.modal.isEmpty();
    }
    // KXCFG started, and the configuration read from a module whose every reply is late.
    void readLateModule(int delayMs)
    {
        ASSERT_NO_FATAL_FAILURE(
            startModule({QStringLiteral("--delay"), QStringLiteral("all:%1").arg(delayMs)}));
        ASSERT_NO_FATAL_FAILURE(startKxcfg());
        ASSERT_NO_FATAL_FAILURE(chooseModule());
        ASSERT_NO_FATAL_FAILURE(read());
        ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    }
    // The APN (block 01) changed, and the packet size (block 03) where given; then "Programuj".
    void changeAndWrite(const QString &packetSize = {})
    {
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
        if (!packetSize.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(window.clickTab(QStringLiteral("pgRPORT")));
            ASSERT_TRUE(window.waitProbe(
                [](const ProbeView &v) { return v.shown(QStringLiteral("edPacketSizeNr1")); }));
            ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edPacketSizeNr1"), packetSize));
        }
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
        ASSERT_TRUE(
            window.waitProbe([](const ProbeView &v) { return !v.enabled(QStringLiteral("btnProg")); }));
    }

    QString kept() const { return QDir(home()).filePath(QStringLiteral("kxcfg_przerwany_zapis.ini")); }
    static QByteArray apnHex() { return QByteArray("nowy.apn").toHex().toUpper(); }
};

// The module dies once block 01 is written. The form keeps what was typed; the window closed
// anyway keeps it in a file beside the program, readable by the technician alone; KXCFG started
// again offers it at the read of that module, and "Programuj" completes the work.
TEST_F(KxcfgProgramTest, ClosedAfterTheModuleDiedMidWriteTheNextRunCompletesTheWrite)
{
    // Each reply late, so that the module dies well before block 03 (the packet size) reaches it.
    ASSERT_NO_FATAL_FAILURE(readLateModule(500));
    const QString moduleSize = window.probe().text(QStringLiteral("edPacketSizeNr1"));
    ASSERT_NE(moduleSize, QStringLiteral("1000"));
    ASSERT_NO_FATAL_FAILURE(changeAndWrite(QStringLiteral("1000")));

    // The module dies once block 01 is written.
    ASSERT_NO_FATAL_FAILURE(killModuleAtFirstWrite());
    EXPECT_TRUE(stored("01").contains(apnHex())) << stored("01").constData();
    ASSERT_FALSE(stored("03").contains("03E8")) << "block 03 was written before the module died";

    // KXCFG says so; the form keeps the values.
    ASSERT_NO_FATAL_FAILURE(window.answer(QStringLiteral("Nastąpiło rozłączenie z modułem"),
                                          QStringLiteral("OK"), kSessionLimitMs));
    EXPECT_EQ(window.probe().text(QStringLiteral("edAPN")), QStringLiteral("nowy.apn"));
    EXPECT_EQ(window.probe().text(QStringLiteral("edPacketSizeNr1")), QStringLiteral("1000"));
    EXPECT_TRUE(QFileInfo::exists(kept()));

    // Closed: asked first, and the program ends.
    ASSERT_NO_FATAL_FAILURE(closeKeepingValues(QStringLiteral("Zamknąć okno?"), kept()));

    // The module back, and KXCFG started again, set as the technician left it: the read offers
    // the values; the form shows the module's packet size until "Tak" puts the typed one back.
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    EXPECT_EQ(window.probe().text(QStringLiteral("edConfigPort")), QString::number(port));
    ASSERT_NO_FATAL_FAILURE(read());
    const QString offer = QStringLiteral("Zapis konfiguracji do tego modułu nie został dokończony.");
    ASSERT_TRUE(window.waitBox(offer, kSessionLimitMs)) << window.probe().modal.toStdString();
    EXPECT_EQ(window.probe().text(QStringLiteral("edPacketSizeNr1")), moduleSize);
    ASSERT_NO_FATAL_FAILURE(window.answer(offer, QStringLiteral("Tak"), kEventLimitMs));
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs));
    EXPECT_EQ(window.probe().text(QStringLiteral("edPacketSizeNr1")), QStringLiteral("1000"));
    EXPECT_EQ(window.probe().text(QStringLiteral("edAPN")), QStringLiteral("nowy.apn"));

    // "Programuj" completes the work: the module holds the typed values, nothing is kept.
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    ASSERT_NO_FATAL_FAILURE(window.answer(Written, QStringLiteral("OK"), kSessionLimitMs));
    EXPECT_TRUE(stored("01").contains(apnHex())) << stored("01").constData();
    EXPECT_TRUE(stored("03").contains("03E80064")) << stored("03").constData(); // 1000, then 100
    EXPECT_FALSE(QFileInfo::exists(kept()));

    // Nothing left to ask about: the window closes at once.
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// "Zakończ" during the write, and the question left open: the write goes on to its end, the
// question goes by itself, and the result is the one box shown; the window stays.
TEST_F(KxcfgProgramTest, AQuestionLeftOpenClosesWhenTheWriteEnds)
{
    ASSERT_NO_FATAL_FAILURE(readLateModule(400));
    ASSERT_NO_FATAL_FAILURE(changeAndWrite());

    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnEnd")));
    ASSERT_NO_FATAL_FAILURE(leaveQuestionOpen(QStringLiteral("Przerwać zapis?"), Written));
    EXPECT_TRUE(stored("01").contains(apnHex())) << stored("01").constData();
    EXPECT_TRUE(window.probe().shown(QStringLiteral("btnStart")));
}

} // namespace
