// The files the simulator programs are given (kx-sim and gsm-sim --state, meter-sim --data): one
// they cannot take is refused before they listen, never read until it blocks or grows, with a Polish
// message that names it, alike in every simulator.
#include "tests/support/wait.h"

#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

struct SimRun
{
    bool ended = false;
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// Runs a simulator on a free loopback port; a program still running after the limit is killed.
SimRun runSim(const QString &program, QStringList arguments)
{
    arguments << QStringLiteral("--listen") << QStringLiteral("127.0.0.1:0");
    QProcess sim;
    sim.start(program, arguments);
    SimRun run;
    if (!sim.waitForStarted(kEventLimitMs))
        return run;
    run.ended = sim.waitForFinished(kEventLimitMs);
    if (!run.ended) {
        sim.kill();
        sim.waitForFinished(kEventLimitMs);
    }
    run.exitCode = sim.exitCode();
    run.out = sim.readAllStandardOutput();
    run.err = sim.readAllStandardError();
    return run;
}

class SimInputs : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
        ASSERT_TRUE(QFile::link(path("nigdzie"), path("wiszacy")));
        QFile binary(path("binary"));
        ASSERT_TRUE(binary.open(QIODevice::WriteOnly));
        binary.write(QByteArray("00: 1234\n\0\x01\x02\xFF", 13));
    }
    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    struct Refused
    {
        QString node;
        QString said; // after the node's name
    };
    // Each node is refused before the program listens: it ends at once, prints no address, and
    // says what the file is ("kx-sim: „<node>”: <said>").
    static void expectRefused(const QString &program, const QString &option, const QList<Refused> &cases)
    {
        for (const Refused &c : cases) {
            SCOPED_TRACE((program + QLatin1Char(' ') + c.node).toStdString());
            const SimRun run = runSim(program, {option, c.node});
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
            EXPECT_TRUE(
                run.err.contains((platform::quotedPath(c.node) + QStringLiteral(": ") + c.said).toUtf8()))
                << run.err.constData();
        }
    }
    // What no simulator takes as a file it is given.
    QList<Refused> unreadable() const
    {
        return {
            {path("fifo"), QStringLiteral("to jest potok (FIFO), nie zwykły plik.")},
            {QStringLiteral("/dev/zero"), QStringLiteral("to jest urządzenie, nie zwykły plik.")},
            {path("folder"), QStringLiteral("to jest folder, nie zwykły plik.")},
            {path("binary"), QStringLiteral("to nie jest plik tekstowy.")},
            {path("wiszacy"), QStringLiteral("to dowiązanie symboliczne do %1, który nie istnieje")
                                  .arg(platform::quotedPath(path("nigdzie")))},
        };
    }

    QTemporaryDir dir;
};

// The simulated modules refuse a state file alike: what they cannot read, a text that holds no block
// of theirs, a file of the system that exists but could never be written anew.
TEST_F(SimInputs, TheModulesRefuseAStateFileTheyCannotTakeAlike)
{
    QFile text(path("tekst"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("# stan modułu\nto nie jest stan\n");
    text.close();
    QFile shortBlock(path("krotki"));
    ASSERT_TRUE(shortBlock.open(QIODevice::WriteOnly));
    shortBlock.write("02: 1122\n");
    shortBlock.close();
    QFile noSuchBlock(path("bez-bloku"));
    ASSERT_TRUE(noSuchBlock.open(QIODevice::WriteOnly));
    noSuchBlock.write("\nFF: 00\n");
    noSuchBlock.close();
    const QList<Refused> states =
        unreadable() +
        QList<Refused>{
            {path("tekst"),
             QStringLiteral(
                 "wiersz 2: oczekiwano „NN: HEX” (numer bloku, dwukropek i bajty bloku szesnastkowo).")},
            {path("krotki"), QStringLiteral("wiersz 1: blok 02 musi mieć ")},
            {path("bez-bloku"), QStringLiteral("wiersz 2: nie ma bloku FF (bloki od 00 do ")},
            {QStringLiteral("/proc/version"),
             QStringLiteral("nie można go zapisać od nowa, bo w folderze „/proc” nie można utworzyć pliku.")},
        };
    for (const QString &program : {QStringLiteral(KX_SIM_PATH), QStringLiteral(GSM_SIM_PATH)})
        expectRefused(program, QStringLiteral("--state"), states);
}

// A state file the simulator could never write where it is named (a folder of the system, a missing
// folder; for every user alike) is refused as it starts, not found out at the first write and lost
// without a word.
TEST_F(SimInputs, AStateFileThatCannotBeWrittenIsRefusedAtStart)
{
    const struct
    {
        QString state;
        QString said;
    } rows[] = {
        {QStringLiteral("/proc/stan.txt"),
         QStringLiteral("„/proc/stan.txt”: w folderze „/proc” nie można utworzyć pliku.")},
        {QStringLiteral("/sys/stan.txt"),
         QStringLiteral("„/sys/stan.txt”: w folderze „/sys” nie można utworzyć pliku (brak uprawnień).")},
        {path("brak/stan.txt"),
         QStringLiteral("„%1”: folder „%2” nie istnieje.").arg(path("brak/stan.txt"), path("brak"))},
    };
    for (const QString &program : {QStringLiteral(KX_SIM_PATH), QStringLiteral(GSM_SIM_PATH)}) {
        for (const auto &row : rows) {
            SCOPED_TRACE((program + QLatin1Char(' ') + row.state).toStdString());
            const SimRun run = runSim(program, {QStringLiteral("--state"), row.state});
            ASSERT_TRUE(run.ended);
            EXPECT_EQ(run.exitCode, 2);
            EXPECT_TRUE(run.out.isEmpty()) << run.out.constData();
            EXPECT_TRUE(run.err.contains(row.said.toUtf8())) << run.err.constData();
        }
    }
}

TEST_F(SimInputs, MeterSimRefusesReadoutDataItCannotTake)
{
    expectRefused(QStringLiteral(METER_SIM_PATH), QStringLiteral("--data"), unreadable());
}

TEST_F(SimInputs, AGoodFileIsTaken)
{
    QFile data(path("data.txt"));
    ASSERT_TRUE(data.open(QIODevice::WriteOnly));
    data.write("0.0.0(12345678)\r\n1.8.0(000123.4*kWh)\r\n");
    data.close();
    // A state file that does not exist yet is made by the first write.
    for (const auto &[program, option, file] :
         {std::tuple{QStringLiteral(METER_SIM_PATH), "--data", "data.txt"},
          std::tuple{QStringLiteral(KX_SIM_PATH), "--state", "new-state.txt"},
          std::tuple{QStringLiteral(GSM_SIM_PATH), "--state", "new-gsm-state.txt"}}) {
        QProcess sim;
        sim.start(program, {QLatin1String(option), path(file), QStringLiteral("--listen"),
                            QStringLiteral("127.0.0.1:0")});
        ASSERT_TRUE(sim.waitForReadyRead(kEventLimitMs)) << option;
        EXPECT_TRUE(sim.readLine().startsWith("listening on ")) << option;
        sim.kill();
        sim.waitForFinished(kEventLimitMs);
    }
}

} // namespace
