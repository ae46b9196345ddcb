// KXCFG run as the technician runs it, the module played by kx-sim: writes two modules die in the
// middle of, the window closed and the program started again, each module offered its own values;
// Return on each question that would break a write off; a close left unanswered while the write
// ends, asked again where it would lose values; a write broken off by the close; a link put in the place of a
// kept file; reflexes on the offer of kept values; values held in memory only when another module is read;
// the keyboard alone on a good write whose report cannot be made, and on a write whose device number is given
// after the link went; a report that takes a free name beside files and links at its names; a write whose
// first block the module refuses; the link's loss and refusal said with the module's address and why; a
// saved configuration replaced only when asked, and files cut short; saved configurations loaded into the
// program started afresh, a KXqm's interval written from its file; kept values cut short.
#include "tests/programs/program_fixture.h"

#include "tests/launcher/desktop_input.h"

#include "platform/message_text.h"
#include "platform/widgets/kept_values_policy.h"

#include <QFileInfo>
#include <QWidget>

#include <sys/stat.h>

#include <X11/keysym.h>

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
    // Another ROr-u (or a module of this firmware), of this serial number, keeping its blocks in a
    // state file of its own, on the same port.
    void startModuleNumbered(int serial, const QStringList &options = {},
                             const QString &firmware = QStringLiteral("105"))
    {
        const QStringList arguments =
            QStringList{QStringLiteral("--firmware"), firmware,
                        QStringLiteral("--serial"),   QString::number(serial),
                        QStringLiteral("--listen"),   QStringLiteral("127.0.0.1:%1").arg(port),
                        QStringLiteral("--state"),    stateOf(serial)} +
            options;
        sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        const quint16 bound = desktop_test::startSimulator(sim, QStringLiteral(KX_SIM_PATH), arguments);
        ASSERT_NE(bound, 0) << "kx-sim did not start";
        port = bound;
    }
    QString stateOf(int serial) const { return work.filePath(QStringLiteral("module-%1").arg(serial)); }
    // The module dies once its first block is written.
    void killNumberedAtFirstWrite(int serial)
    {
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(stateOf(serial)); }, kSessionLimitMs));
        ASSERT_NO_FATAL_FAILURE(killModule());
    }
    void startKxcfg()
    {
        startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1",
                     {QStringLiteral("btnStart"), QStringLiteral("btnProg"), QStringLiteral("btnEnd"),
                      QStringLiteral("rgInterface"), QStringLiteral("edIP"), QStringLiteral("edConfigPort"),
                      QStringLiteral("PCTRL"), QStringLiteral("edAPN"), QStringLiteral("edPacketSizeNr1"),
                      QStringLiteral("btnSaveCfg"), QStringLiteral("edTimeout")});
    }
    // kx-sim as a KXqm of serial number 123456 (which reports into "KXqm"), and KXCFG, the report's
    // box among the controls looked at.
    void startKxqmAndKxcfg()
    {
        ASSERT_NO_FATAL_FAILURE(ProgramTest::startModule(QStringLiteral(KX_SIM_PATH), {}));
        ASSERT_NO_FATAL_FAILURE(startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1",
                                             {QStringLiteral("btnStart"), QStringLiteral("btnProg"),
                                              QStringLiteral("rgInterface"), QStringLiteral("edIP"),
                                              QStringLiteral("edConfigPort"), QStringLiteral("PCTRL"),
                                              QStringLiteral("edAPN"), QStringLiteral("cbMakeRaport")}));
    }
    // "GPRS", the module's address and port typed.
    void chooseModule()
    {
        ASSERT_NO_FATAL_FAILURE(window.clickItem(QStringLiteral("rgInterface"), 2));
        ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("edIP")); }));
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edIP"), QStringLiteral("127.0.0.1")));
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edConfigPort"), QString::number(port)));
    }
    // "Rozpocznij": the configuration is read. Clicked where the window shows the button once no box
    // is open; a press a loaded X server lost (the button still there, nothing asked) is pressed again.
    void read()
    {
        const auto ready = [](const ProbeView &v) {
            return v.shown(QStringLiteral("btnStart")) && v.enabled(QStringLiteral("btnStart")) &&
                   v.modal.isEmpty();
        };
        const auto started = [](const ProbeView &v) { return !v.shown(QStringLiteral("btnStart")); };
        for (int press = 0; press < 3; ++press) {
            ASSERT_TRUE(window.waitProbe([&](const ProbeView &v) { return ready(v) || started(v); }))
                << window.probe().modal.toStdString();
            if (started(window.probe()))
                return;
            ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnStart")));
            if (window.waitProbe(started, kEventLimitMs / 3))
                return;
        }
        FAIL() << "\"Rozpocznij\" started no session; the box: " << window.probe().modal.toStdString();
    }
    static bool readDone(const ProbeView &v)
    {
        return v.shown(QStringLiteral("edAPN")) && v.enabled(QStringLiteral("btnProg")) && v.modal.isEmpty();
    }
    // The same, whichever page of the configuration is in sight.
    static bool readDoneOnAnyPage(const ProbeView &v)
    {
        return v.shown(QStringLiteral("PCTRL")) && v.enabled(QStringLiteral("btnProg")) && v.modal.isEmpty();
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

    QString kept(int serial = 123456) const
    {
        return QDir(home()).filePath(QStringLiteral("kxcfg_przerwane_zapisy/ROr-u-%1.ini").arg(serial));
    }
    static QString offerTo(int serial)
    {
        return QStringLiteral(
                   "Zapis konfiguracji do modułu (ROr-u, firmware 01.05, numer %1) nie został dokończony.")
            .arg(serial);
    }
    static QByteArray apnHex() { return QByteArray("nowy.apn").toHex().toUpper(); }
    // The box of a module that died while its link was up: where the link went and why.
    QString lost() const
    {
        return QStringLiteral(
                   "Nastąpiło rozłączenie z modułem.\n127.0.0.1:%1: druga strona zamknęła połączenie.")
            .arg(port);
    }
    // A file of the configurations' folder chosen in the dialog of this button ("Zapisz konfigurację"
    // or "Wczytaj konfigurację"), typed by its name.
    void chooseConfigFile(const QString &button, const QString &dialog, const QString &name)
    {
        ASSERT_NO_FATAL_FAILURE(window.click(button));
        WindowId chooser = 0;
        ASSERT_NO_FATAL_FAILURE(waitForBox(dialog, &chooser));
        typeText(name + u'\n');
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes().contains(chooser); }, kEventLimitMs));
    }
    // A file of these bytes written into the configurations' folder and loaded by "Wczytaj konfigurację".
    void loadConfigFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(configFile(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();
        ASSERT_NO_FATAL_FAILURE(
            chooseConfigFile(QStringLiteral("btnLoadCfg"), QStringLiteral("Wczytaj konfigurację"), name));
    }
    QString configFile(const QString &name) const
    {
        return QDir(home()).filePath(QStringLiteral("CFGS/") + name);
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The program's daily log, every day's.
    QString log() const
    {
        QString all;
        QDirIterator it(QDir(home()).filePath(QStringLiteral("LOGS")), {QStringLiteral("kx.log.txt")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly))
                all += QString::fromUtf8(file.readAll());
        }
        return all;
    }
    // KXCFG started with a FIFO in the place of 100001's kept file, said at start; the configuration
    // of 100001 read, typed and written, and the module dies: the values are in memory only.
    void stopAWriteWithAFifoInTheKeptFilesPlace()
    {
        ASSERT_NO_FATAL_FAILURE(writeWithAFifoInTheKeptFilesPlace(QStringLiteral("1000")));
        ASSERT_NO_FATAL_FAILURE(killNumberedAtFirstWrite(100001));
        ASSERT_NO_FATAL_FAILURE(window.answer(QStringLiteral("nie zostały zachowane poza programem"),
                                              QStringLiteral("OK"), kSessionLimitMs));
        // The box gone before the next click reaches the window.
        ASSERT_NO_FATAL_FAILURE(expectStaysOpen());
    }
    // The same up to the write, which goes on (packetSize typed as well where given).
    void writeWithAFifoInTheKeptFilesPlace(const QString &packetSize)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(kept(100001)).path()));
        if (!QFileInfo(kept(100001)).exists()) { // (a second write of a test meets it again)
            ASSERT_EQ(::mkfifo(QFile::encodeName(kept(100001)).constData(), 0600), 0);
        }
        ASSERT_NO_FATAL_FAILURE(
            startModuleNumbered(100001, {QStringLiteral("--delay"), QStringLiteral("all:300")}));
        ASSERT_NO_FATAL_FAILURE(startKxcfg());
        ASSERT_NO_FATAL_FAILURE(window.answer(QStringLiteral("to jest potok (FIFO), nie zwykły plik"),
                                              QStringLiteral("OK"), kEventLimitMs));
        ASSERT_NO_FATAL_FAILURE(chooseModule());
        ASSERT_NO_FATAL_FAILURE(read());
        ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
        ASSERT_NO_FATAL_FAILURE(changeAndWrite(packetSize));
    }
};

// Two modules in turn die once block 01 is written. The form keeps what was typed; the window
// closed anyway keeps it in a file of that module beside the program, readable by the technician
// alone, and the second module's values never replace the first's. KXCFG started again offers each
// module its own values at its read, and "Programuj" completes the work.
TEST_F(KxcfgProgramTest, TwoModulesClosedAfterTheyDiedMidWriteEachGetsItsOwnValuesBack)
{
    struct Module
    {
        int serial;
        QString packetSize;
    };
    const Module modules[] = {{100001, QStringLiteral("1000")}, {100002, QStringLiteral("900")}};
    QString moduleSize;
    for (const Module &m : modules) {
        SCOPED_TRACE(m.serial);
        // Each reply late, so that the module dies well before block 03 (the packet size) reaches it.
        ASSERT_NO_FATAL_FAILURE(
            startModuleNumbered(m.serial, {QStringLiteral("--delay"), QStringLiteral("all:300")}));
        ASSERT_NO_FATAL_FAILURE(startKxcfg());
        if (m.serial == modules[0].serial) {
            ASSERT_NO_FATAL_FAILURE(chooseModule());
        }
        ASSERT_NO_FATAL_FAILURE(read());
        // The first module's values are not offered to the second.
        ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
        moduleSize = window.probe().text(QStringLiteral("edPacketSizeNr1"));
        ASSERT_NE(moduleSize, m.packetSize);
        ASSERT_NO_FATAL_FAILURE(changeAndWrite(m.packetSize));
        ASSERT_NO_FATAL_FAILURE(killNumberedAtFirstWrite(m.serial));
        ASSERT_FALSE(desktop_test::storedBlock(stateOf(m.serial), "03").contains("03E8"))
            << "block 03 was written before the module died";

        // KXCFG says so; the form keeps the values, and so does the module's file.
        ASSERT_NO_FATAL_FAILURE(window.answer(lost(), QStringLiteral("OK"), kSessionLimitMs));
        EXPECT_TRUE(window.waitText(QStringLiteral("edPacketSizeNr1"), m.packetSize));
        EXPECT_TRUE(QFileInfo::exists(kept(m.serial)));
        // Closed: asked first, naming the module, and the program ends.
        ASSERT_NO_FATAL_FAILURE(closeKeepingValues(
            QStringLiteral("numer %1) nie został dokończony").arg(m.serial), kept(m.serial)));
    }

    // KXCFG started again, set as the technician left it: each module's read offers its values;
    // the form shows the module's packet size until "Tak" puts the typed one back.
    for (auto it = std::rbegin(modules); it != std::rend(modules); ++it) {
        const Module &m = *it;
        SCOPED_TRACE(m.serial);
        ASSERT_NO_FATAL_FAILURE(startModuleNumbered(m.serial));
        ASSERT_NO_FATAL_FAILURE(startKxcfg());
        EXPECT_TRUE(window.waitText(QStringLiteral("edConfigPort"), QString::number(port)));
        ASSERT_NO_FATAL_FAILURE(read());
        ASSERT_TRUE(window.waitBox(offerTo(m.serial), kSessionLimitMs)) << window.probe().modal.toStdString();
        EXPECT_NE(window.probe().text(QStringLiteral("edPacketSizeNr1")), m.packetSize);
        ASSERT_NO_FATAL_FAILURE(window.answer(offerTo(m.serial), QStringLiteral("Tak"), kEventLimitMs));
        // The form takes the values once the program has taken the answer, a moment after the box.
        EXPECT_TRUE(window.waitText(QStringLiteral("edPacketSizeNr1"), m.packetSize));
        EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
        ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();

        // "Programuj" completes the work: the module holds the typed values, its file goes.
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
        ASSERT_NO_FATAL_FAILURE(window.answer(Written, QStringLiteral("OK"), kSessionLimitMs));
        EXPECT_TRUE(desktop_test::storedBlock(stateOf(m.serial), "01").contains(apnHex()));
        const QByteArray size = QByteArray::number(m.packetSize.toInt(), 16).toUpper().rightJustified(4, '0');
        EXPECT_TRUE(desktop_test::storedBlock(stateOf(m.serial), "03").contains(size))
            << desktop_test::storedBlock(stateOf(m.serial), "03").constData();
        EXPECT_FALSE(QFileInfo::exists(kept(m.serial)));

        // Nothing left to ask about: the window closes at once.
        ASSERT_NO_FATAL_FAILURE(closeWindow());
        ASSERT_NO_FATAL_FAILURE(expectEnded());
        ASSERT_NO_FATAL_FAILURE(killModule());
    }
}

// The keyboard alone after a write: "Programowanie zakończono poprawnie." answered by Return leaves
// the focus on "Rozpocznij", not on the time-out field, and Space there reads the module again;
// after "Zakończ" the focus is there too. The module then refuses every write of block 01: the stop
// box says the block was sent and refused, so the module's configuration did not change, and the
// close question says the same. Its box's close and the window's close sent together: the window's
// close is asked again, never taken unasked.
TEST_F(KxcfgProgramTest, AfterAWriteAndAfterZakonczTheKeyboardIsOnRozpocznijAndARefusedBlockIsSaidSent)
{
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    ASSERT_NO_FATAL_FAILURE(dismiss(Written, XK_Return));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == window.window(); }, kEventLimitMs));
    const auto onStart = [](const ProbeView &v) {
        return v.shown(QStringLiteral("btnStart")) && v.controls.value(QStringLiteral("btnStart")).focused;
    };
    const auto where = [this] {
        const ProbeView v = window.probe();
        const ProbeView::Control start = v.controls.value(QStringLiteral("btnStart"));
        return "focus on " + v.focus.toStdString() + "; btnStart " + (start.shown ? "shown" : "hidden") +
               (start.focused ? ", its window's focus" : "") + "; the box: " + v.modal.toStdString();
    };
    ASSERT_TRUE(window.waitProbe(onStart)) << where();
    EXPECT_FALSE(window.probe().controls.value(QStringLiteral("edTimeout")).focused);

    pressKey(XK_space);
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnEnd")));
    ASSERT_TRUE(window.waitProbe(onStart)) << where();

    ASSERT_NO_FATAL_FAILURE(killModule());
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--refuse-write"), QStringLiteral("01")}));
    pressKey(XK_space);
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    const QString refused =
        QStringLiteral("Zapis konfiguracji nie został dokończony: moduł odrzucił blok 01, "
                       "więc konfiguracja modułu się nie zmieniła.");
    ASSERT_TRUE(window.waitBox(refused, kSessionLimitMs)) << window.probe().modal.toStdString();
    EXPECT_FALSE(window.probe().modal.contains(QStringLiteral("przed wysłaniem")))
        << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(dismiss(refused, XK_Return));
    const QString closeQuestion =
        QStringLiteral("nie został dokończony: konfiguracja modułu się nie zmieniła");
    ASSERT_NO_FATAL_FAILURE(closesTogetherAskAgain(closeQuestion));
    ASSERT_NO_FATAL_FAILURE(closeKeepingValues(closeQuestion, kept()));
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
    EXPECT_TRUE(window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnStart")); }));
}

// Return on each question that would break the write off ("Zakończ", the window's close) lets it
// go on. A close (WM_DELETE_WINDOW, as the launcher sends it) then left unanswered: the write ends,
// the question goes by itself, the result is the one box shown, and once it is acknowledged the
// program ends, as the technician asked: closing loses nothing now, so nothing more is asked.
TEST_F(KxcfgProgramTest, ReturnLetsTheWriteGoOnAndACloseLeftUnansweredEndsTheProgramAfterTheResult)
{
    ASSERT_NO_FATAL_FAILURE(readLateModule(700));
    ASSERT_NO_FATAL_FAILURE(changeAndWrite());

    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnEnd")));
    ASSERT_NO_FATAL_FAILURE(dismiss(QStringLiteral("Przerwać zapis?"), XK_Return));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(dismiss(QStringLiteral("Czy przerwać zapis i zamknąć okno?"), XK_Return));
    // Once the program has taken the answer, a moment after the box went: the write goes on.
    ASSERT_TRUE(window.waitProgramTime(platform::KeptValuesPolicy::BoxLookMs));
    EXPECT_FALSE(window.probe().shown(QStringLiteral("btnStart"))) << "the write stopped";

    ASSERT_NO_FATAL_FAILURE(closeWindow());
    const WindowId asked = boxSaying(QStringLiteral("Czy przerwać zapis i zamknąć okno?"), kEventLimitMs);
    ASSERT_NE(asked, 0u) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectOnlyBox(Written, asked));
    EXPECT_TRUE(stored("01").contains(apnHex())) << stored("01").constData();
    ASSERT_NO_FATAL_FAILURE(window.answer(Written, QStringLiteral("OK"), kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_FALSE(QFileInfo::exists(kept()));
}

// The same close left unanswered where the values cannot be kept (a FIFO in their file's place), and
// the module dies meanwhile: the question goes by itself and the stop's box comes; once it is
// acknowledged the program does not end unasked, for that would lose the values typed: the close
// question of a stopped write comes, "Nie" the default, and Return keeps the window and the values.
// Closed then with "Tak", the program ends and its log says the values were lost.
TEST_F(KxcfgProgramTest, ACloseLeftUnansweredWhereTheValuesCannotBeKeptAsksAgainAfterTheResult)
{
    ASSERT_NO_FATAL_FAILURE(writeWithAFifoInTheKeptFilesPlace({}));

    ASSERT_NO_FATAL_FAILURE(closeLeftUnansweredAsksAgain(
        QStringLiteral("Czy przerwać zapis i zamknąć okno?"), lost(), QStringLiteral("Czy zamknąć okno?"),
        QStringLiteral("zamknięcie okna je utraci"), [this] { return log(); }));
    EXPECT_EQ(
        log().count(QStringLiteral("okno zamknięto; wartości przerwanego zapisu do modułu (ROr-u, firmware "
                                   "01.05, numer 100001) utracono")),
        1)
        << log().toStdString();
}

// The write broken off by the close ("Tak"): the box says where the values are kept and that the
// module's next read offers them, and the program ends; started again it offers them. A link put
// in the place of that file meanwhile is named at start, once, and neither followed nor replaced.
TEST_F(KxcfgProgramTest, AWriteBrokenOffByTheCloseIsOfferedAgainAndALinkInItsPlaceIsRefused)
{
    ASSERT_NO_FATAL_FAILURE(readLateModule(500));
    ASSERT_NO_FATAL_FAILURE(changeAndWrite(QStringLiteral("1000")));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(window.answer(QStringLiteral("Czy przerwać zapis i zamknąć okno?"),
                                          QStringLiteral("Tak"), kEventLimitMs));
    const QString said =
        QStringLiteral(
            "Wartości, które miały zostać zapisane, zachowano w pliku „%1”: program zaproponuje je "
            "przy następnym odczycie konfiguracji z modułu (ROr-u, firmware 01.05, numer 123456).")
            .arg(kept());
    ASSERT_NO_FATAL_FAILURE(window.answer(said, QStringLiteral("OK"), kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    ASSERT_TRUE(QFileInfo(kept()).isFile());
    EXPECT_EQ(modeOf(kept()), 0600);

    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_NO_FATAL_FAILURE(window.answer(offerTo(123456), QStringLiteral("Tak"), kSessionLimitMs));
    EXPECT_TRUE(window.waitText(QStringLiteral("edPacketSizeNr1"), QStringLiteral("1000")));
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(
        window.answer(QStringLiteral("Czy zamknąć okno?"), QStringLiteral("Tak"), kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(expectEnded());

    // The file moved elsewhere, a link to it in its place.
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere.ini"));
    ASSERT_TRUE(QFile::rename(kept(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, kept()));
    QFile file(elsewhere);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const QString named = QStringLiteral("to jest dowiązanie symboliczne do %1, nie zwykły plik")
                              .arg(platform::quotedPath(elsewhere));
    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    ASSERT_NO_FATAL_FAILURE(window.answer(named, QStringLiteral("OK"), kEventLimitMs));
    // Said once: the read offers nothing and says it no more.
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_TRUE(window.waitProgramTime(2 * platform::KeptValuesPolicy::BoxLookMs));
    EXPECT_TRUE(window.probe().modal.isEmpty()) << window.probe().modal.toStdString();
    EXPECT_NE(window.probe().text(QStringLiteral("edPacketSizeNr1")), QStringLiteral("1000"));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_TRUE(QFileInfo(kept()).isSymLink());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

// A reflex on the offer of kept values (Return, Escape, the box's close button) takes them into the
// form, and their file stays until they are written; on the question before the window closes it
// keeps the window. The kept folder then turned into a link while
// the values are in the form: the read of another module says they are in memory only and asks
// what becomes of them; Escape saves them to a file of the technician's choice. That module's
// configuration is then written, and the close asks nothing more.
TEST_F(KxcfgProgramTest, AReflexOnTheOfferKeepsTheValuesAndValuesInMemoryAreSavedBeforeAnotherModule)
{
    ASSERT_NO_FATAL_FAILURE(
        startModuleNumbered(100001, {QStringLiteral("--delay"), QStringLiteral("all:300")}));
    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(changeAndWrite(QStringLiteral("1000")));
    ASSERT_NO_FATAL_FAILURE(killNumberedAtFirstWrite(100001));
    ASSERT_NO_FATAL_FAILURE(window.answer(lost(), QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_TRUE(QFileInfo(kept(100001)).isFile());

    ASSERT_NO_FATAL_FAILURE(startModuleNumbered(100001));
    const unsigned long reflexes[] = {XK_Return, XK_Escape, 0}; // 0: the box's close button
    for (const unsigned long reflex : reflexes) {
        SCOPED_TRACE(reflex == XK_Return ? "Return" : reflex == XK_Escape ? "Escape" : "the close button");
        ASSERT_NO_FATAL_FAILURE(read());
        ASSERT_TRUE(window.waitBox(offerTo(100001), kSessionLimitMs)) << window.probe().modal.toStdString();
        ASSERT_NO_FATAL_FAILURE(dismiss(offerTo(100001), reflex));
        EXPECT_TRUE(window.waitText(QStringLiteral("edPacketSizeNr1"), QStringLiteral("1000")));
        EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
        ASSERT_TRUE(window.waitProbe(readDoneOnAnyPage, kSessionLimitMs))
            << window.probe().modal.toStdString();
        EXPECT_TRUE(QFileInfo(kept(100001)).isFile());
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnEnd")));
        ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnStart")); }));
        // The close asks first, the values pending; the same reflex keeps the window.
        ASSERT_NO_FATAL_FAILURE(closeWindow());
        ASSERT_NO_FATAL_FAILURE(dismiss(QStringLiteral("Czy zamknąć okno?"), reflex));
    }

    // The folder becomes a link, the values in the form; another module is read.
    const QString folder = QFileInfo(kept(100001)).path();
    const QString moved = work.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().rename(folder, moved));
    ASSERT_TRUE(QFile::link(moved, folder));
    // Closing now would lose them, and the question says so; Escape stays.
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(dismiss(QStringLiteral("zamknięcie okna je utraci."), XK_Escape));
    ASSERT_NO_FATAL_FAILURE(killModule());
    ASSERT_NO_FATAL_FAILURE(startModuleNumbered(100002));
    ASSERT_NO_FATAL_FAILURE(read());
    const QString inMemory =
        QStringLiteral("Wartości przerwanego zapisu do modułu (ROr-u, firmware 01.05, numer 100001) nie są "
                       "zachowane w pliku");
    ASSERT_TRUE(window.waitBox(inMemory, kSessionLimitMs)) << window.probe().modal.toStdString();
    EXPECT_TRUE(window.probe().modal.contains(QStringLiteral("program ma je tylko w pamięci")));
    ASSERT_NO_FATAL_FAILURE(dismiss(inMemory, XK_Escape));
    // The file dialog: a name typed, in the configurations' folder.
    const QString dialog = QStringLiteral("Zapisz wartości przerwanego zapisu");
    WindowId fileDialog = 0;
    ASSERT_NO_FATAL_FAILURE(waitForBox(dialog, &fileDialog));
    typeText(QStringLiteral("zapis.kxms\n"));
    const QString saved = QDir(home()).filePath(QStringLiteral("CFGS/zapis.kxms"));
    ASSERT_NO_FATAL_FAILURE(
        window.answer(QStringLiteral("zapisano w pliku konfiguracji %1").arg(platform::quotedPath(saved)),
                      QStringLiteral("OK"), kEventLimitMs));
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("nowy.apn"));
    ASSERT_TRUE(window.waitProbe(readDoneOnAnyPage, kSessionLimitMs)) << window.probe().modal.toStdString();
    EXPECT_NE(window.probe().text(QStringLiteral("edPacketSizeNr1")), QStringLiteral("1000"));

    // That module's configuration written; nothing of the first module's values is left to ask about.
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    ASSERT_NO_FATAL_FAILURE(window.answer(Written, QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_TRUE(QFileInfo(folder).isSymLink());
    EXPECT_TRUE(QFileInfo(QDir(moved).filePath(QStringLiteral("ROr-u-100001.ini"))).isFile());
}

// A FIFO in the place of a module's kept file: a write to it stops, the module is read twice (the
// values, held in memory only, taken back each time) and the window closed, losing them as its
// question says. One line of the log says they could not be kept, one that they were lost. Started
// again, the same: the values saved with the window's own button are said to be there by the close
// question, and the read of another module says where they are instead of asking; the close then
// asks nothing.
TEST_F(KxcfgProgramTest, AFifoInTheKeptFilesPlaceAndValuesSavedWithTheWindowsOwnButton)
{
    const QString module = QStringLiteral("(ROr-u, firmware 01.05, numer 100001)");
    ASSERT_NO_FATAL_FAILURE(stopAWriteWithAFifoInTheKeptFilesPlace());
    ASSERT_NO_FATAL_FAILURE(startModuleNumbered(100001));
    for (int read = 0; read < 2; ++read) {
        ASSERT_NO_FATAL_FAILURE(this->read());
        ASSERT_NO_FATAL_FAILURE(window.answer(offerTo(100001), QStringLiteral("Tak"), kSessionLimitMs));
        EXPECT_TRUE(window.waitText(QStringLiteral("edPacketSizeNr1"), QStringLiteral("1000")));
        ASSERT_TRUE(window.waitProbe(readDoneOnAnyPage, kSessionLimitMs))
            << window.probe().modal.toStdString();
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnEnd")));
        ASSERT_TRUE(window.waitProbe([](const ProbeView &v) {
            return v.shown(QStringLiteral("btnStart")) && v.enabled(QStringLiteral("btnStart")) &&
                   v.modal.isEmpty();
        }));
    }
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(
        window.answer(QStringLiteral("zamknięcie okna je utraci"), QStringLiteral("Tak"), kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_EQ(
        log().count(QStringLiteral("nie zachowano wartości przerwanego zapisu do modułu %1").arg(module)), 1)
        << log().toStdString();
    EXPECT_EQ(
        log().count(
            QStringLiteral("okno zamknięto; wartości przerwanego zapisu do modułu %1 utracono").arg(module)),
        1);
    ASSERT_NO_FATAL_FAILURE(killModule());

    // Saved with "Zapisz konfigurację": the close question says where, and closing loses nothing. (The
    // module starts afresh: it dies at its first write.)
    ASSERT_TRUE(QFile::remove(stateOf(100001)));
    ASSERT_NO_FATAL_FAILURE(stopAWriteWithAFifoInTheKeptFilesPlace());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnSaveCfg")));
    WindowId fileDialog = 0;
    ASSERT_NO_FATAL_FAILURE(waitForBox(QStringLiteral("Zapisz konfigurację"), &fileDialog));
    typeText(QStringLiteral("zapis.kxms\n"));
    const QString saved = QDir(home()).filePath(QStringLiteral("CFGS/zapis.kxms"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(saved).isFile(); }, kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(closeSaysWhereTheyAre(saved, module, QStringLiteral("kx.log.txt")));

    // Another module read: where they are is said, nothing asked.
    ASSERT_NO_FATAL_FAILURE(startModuleNumbered(100002));
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_NO_FATAL_FAILURE(window.answer(
        QStringLiteral("Wartości przerwanego zapisu zapisano w pliku %1.").arg(platform::quotedPath(saved)),
        QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_TRUE(window.waitProbe(readDoneOnAnyPage, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_EQ(log().count(QStringLiteral("utracono")), 1); // the first run's
}

// The keyboard alone: Return in the port's field starts nothing, Return on the focused "Rozpocznij"
// reads the module and on the focused "Programuj" writes it. The report's folder a link: the write's
// result and the report that could not be made come one after the other, each in front with the
// keyboard, and Return answers each; nothing reaches the folder the link leads to.
TEST_F(KxcfgProgramTest, TheKeyboardAloneReadsAndWritesAndAnswersTheBoxesInTurn)
{
    const QString elsewhere = work.filePath(QStringLiteral("raporty"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, QDir(home()).filePath(QStringLiteral("KXqm"))));
    ASSERT_NO_FATAL_FAILURE(startKxqmAndKxcfg());
    ASSERT_NO_FATAL_FAILURE(chooseModule());

    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) {
        return v.focus == QStringLiteral("edConfigPort");
    })) << window.probe().focus.toStdString();
    pressKey(XK_Return);
    ASSERT_TRUE(window.waitProgramTime(500));
    EXPECT_TRUE(window.probe().shown(QStringLiteral("btnStart")));
    EXPECT_TRUE(window.probe().modal.isEmpty()) << window.probe().modal.toStdString();

    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("btnStart")));
    pressKey(XK_Return);
    ASSERT_TRUE(window.waitProbe(readDoneOnAnyPage, kSessionLimitMs)) << window.probe().modal.toStdString();

    // "Twórz raport z programowania" ticked with Space.
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("cbMakeRaport")));
    ASSERT_FALSE(window.probe().checked.contains(QStringLiteral("cbMakeRaport")));
    pressKey(XK_space);
    ASSERT_TRUE(window.waitProbe(
        [](const ProbeView &v) { return v.checked.contains(QStringLiteral("cbMakeRaport")); }));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("btnProg")));
    pressKey(XK_Return);
    ASSERT_NO_FATAL_FAILURE(
        answerInTurnByReturn({Written, QStringLiteral("Nie można zapisać raportu z programowania.")}));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// A report never replaces a file: with a file put at every name a report of these seconds could
// take, and a link to a file elsewhere at every first copy's name, the write of a KXqm leaves each
// as it was, its report takes the next free name, and the box and the daily log name that file.
TEST_F(KxcfgProgramTest, TheReportTakesAFreeNameAndTheBoxNamesIt)
{
    const QString reports = QDir(home()).filePath(QStringLiteral("KXqm"));
    ASSERT_TRUE(QDir().mkpath(reports));
    const QString target = work.filePath(QStringLiteral("cel.pdf"));
    QFile targetFile(target);
    ASSERT_TRUE(targetFile.open(QIODevice::WriteOnly));
    targetFile.write("CEL");
    targetFile.close();
    ASSERT_NO_FATAL_FAILURE(startKxqmAndKxcfg());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDoneOnAnyPage, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("cbMakeRaport")));
    pressKey(XK_space);
    ASSERT_TRUE(window.waitProbe(
        [](const ProbeView &v) { return v.checked.contains(QStringLiteral("cbMakeRaport")); }));

    // Every second the write may end in, from now to well past the limit of a session.
    const QDateTime from = QDateTime::currentDateTime().addSecs(-2);
    const int seconds = kSessionLimitMs / 1000 + 15;
    const auto name = [&](int second, const char *copy) {
        return QDir(reports).filePath(from.addSecs(second).toString(QStringLiteral("yyyyMMddHHmmss")) +
                                      QStringLiteral("_123456") + QLatin1String(copy) +
                                      QStringLiteral(".pdf"));
    };
    for (int second = 0; second <= seconds; ++second) {
        QFile marker(name(second, ""));
        ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
        marker.write("MARKER");
        marker.close();
        ASSERT_TRUE(QFile::link(target, name(second, "_02")));
    }
    const QStringList placed =
        QDir(reports).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    QString shown;
    ASSERT_NO_FATAL_FAILURE(
        answerEachByReturn({Written}, [&](WindowId, const QString &text) { shown = text; }));
    ASSERT_NO_FATAL_FAILURE(expectStaysOpen());

    // One file more: the report, at the next free name of its second.
    QStringList now = QDir(reports).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &was : placed)
        now.removeOne(was);
    ASSERT_EQ(now.size(), 1) << now.join(u' ').toStdString();
    const QString report = QDir(reports).filePath(now.first());
    EXPECT_TRUE(report.endsWith(QStringLiteral("_123456_03.pdf"))) << report.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("Raport z programowania zapisano w pliku:\n") +
                               platform::quotedPath(report)))
        << shown.toStdString();
    EXPECT_TRUE(log().contains(
        QStringLiteral(
            "Report - Programowanie zakończono poprawnie. Raport z programowania zapisano w pliku: %1")
            .arg(platform::quotedPath(report))))
        << log().toStdString();
    EXPECT_TRUE(bytesOf(report).startsWith("%PDF-"));
    for (int second = 0; second <= seconds; ++second) {
        ASSERT_EQ(bytesOf(name(second, "")), QByteArray("MARKER")) << second;
        ASSERT_EQ(QFileInfo(name(second, "_02")).symLinkTarget(), target) << second;
    }
    EXPECT_EQ(bytesOf(target), QByteArray("CEL"));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// The keyboard alone, with a VA-1/ZO-3 (which does not tell its serial number, so the report needs
// the device number) and the settings the technician left (GPRS, the module's address): Return on
// "Rozpocznij" reads it, Space ticks "Twórz raport z programowania", Return on "Programuj" asks for
// the device number, and the module dies while the box is open. The number typed and Return: the
// lost link and the write that did not start are said one after the other, each answered by Return.
// The window then shows no write under way, the close asks nothing, and nothing is kept.
TEST_F(KxcfgProgramTest, ADeviceNumberGivenAfterTheLinkWentStartsNoWrite)
{
    ASSERT_NO_FATAL_FAILURE(ProgramTest::startModule(QStringLiteral(KX_SIM_PATH),
                                                     {QStringLiteral("--firmware"), QStringLiteral("1100")}));
    QFile ini(QDir(home()).filePath(QStringLiteral("kxcfg.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[TfrmGPRS1]\r\nrgInterface_ItemIndex=2\r\nedIP_Text=127.0.0.1\r\nedConfigPort_Text=" +
              QByteArray::number(port) + "\r\n");
    ini.close();
    ASSERT_NO_FATAL_FAILURE(
        startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1",
                     {QStringLiteral("btnStart"), QStringLiteral("btnProg"), QStringLiteral("PCTRL"),
                      QStringLiteral("cbMakeRaport"), QStringLiteral("Progr")}));
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("btnStart")));
    pressKey(XK_Return);
    ASSERT_TRUE(window.waitProbe(readDoneOnAnyPage, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("cbMakeRaport")));
    pressKey(XK_space);
    ASSERT_TRUE(window.waitProbe(
        [](const ProbeView &v) { return v.checked.contains(QStringLiteral("cbMakeRaport")); }));
    pressKeyWithShift(XK_Tab);
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.focus == QStringLiteral("btnProg"); }))
        << window.probe().focus.toStdString();
    pressKey(XK_Return);
    WindowId asked = 0;
    ASSERT_NO_FATAL_FAILURE(waitForBox(QStringLiteral("Podaj numer urządzenia"), &asked));

    // The module dies; the window ends the session under the box, which stays in front.
    ASSERT_NO_FATAL_FAILURE(killModule());
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnStart")); },
                                 kSessionLimitMs));
    EXPECT_EQ(window.probe().modalWindow, asked);
    EXPECT_EQ(activeWindow(), asked);
    typeText(QStringLiteral("4321\n"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes().contains(asked); }, kEventLimitMs));
    ASSERT_TRUE(window.waitProbe([&](const ProbeView &v) { return v.modalWindow != asked; }));
    ASSERT_NO_FATAL_FAILURE(answerInTurnByReturn(
        {lost(), QStringLiteral(
                     "Zapis konfiguracji nie został rozpoczęty: połączenie z modułem zostało przerwane, gdy "
                     "program czekał na numer urządzenia do raportu. Do modułu nic nie wysłano.")}));

    // As after a session: "Rozpocznij" with the keyboard, no progress, nothing to write.
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.focus == QStringLiteral("btnStart"); }))
        << window.probe().focus.toStdString();
    const ProbeView after = window.probe();
    EXPECT_FALSE(after.shown(QStringLiteral("Progr")));
    EXPECT_FALSE(after.shown(QStringLiteral("btnProg")));
    EXPECT_TRUE(after.enabled(QStringLiteral("btnStart")));
    EXPECT_TRUE(log().contains(QStringLiteral("nie rozpoczęty: połączenie z modułem przerwano, gdy program "
                                              "czekał na numer urządzenia do raportu (podano numer "
                                              "urządzenia „4321”)")))
        << log().toStdString();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_TRUE(QDir(QDir(home()).filePath(QStringLiteral("kxcfg_przerwane_zapisy")))
                    .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
}

// The keyboard during a write: Return on "Programuj" leaves the keyboard on "Zakończ", not on "Twórz
// raport z programowania", whose choice (no report) stays as it was at the start; Space there asks
// before it stops anything, and Return lets the write go on. Once its result has been answered by
// Return the keyboard is on "Rozpocznij".
TEST_F(KxcfgProgramTest, DuringAWriteTheKeyboardIsOnZakonczWhereAKeyAsksFirst)
{
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--delay"), QStringLiteral("all:700")}));
    ASSERT_NO_FATAL_FAILURE(
        startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1",
                     {QStringLiteral("btnStart"), QStringLiteral("btnProg"), QStringLiteral("btnEnd"),
                      QStringLiteral("rgInterface"), QStringLiteral("edIP"), QStringLiteral("edConfigPort"),
                      QStringLiteral("PCTRL"), QStringLiteral("edAPN"), QStringLiteral("cbMakeRaport")}));
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(tabTo(QStringLiteral("btnProg")));
    pressKey(XK_Return);
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return !v.enabled(QStringLiteral("btnProg")); }));
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.focus == QStringLiteral("btnEnd"); }))
        << window.probe().focus.toStdString();
    EXPECT_FALSE(window.probe().enabled(QStringLiteral("cbMakeRaport")));

    pressKey(XK_space);
    ASSERT_NO_FATAL_FAILURE(dismiss(QStringLiteral("Przerwać zapis?"), XK_Return));
    // Once the program has taken the answer, a moment after the box went: the write goes on.
    ASSERT_TRUE(window.waitProgramTime(platform::KeptValuesPolicy::BoxLookMs));
    EXPECT_FALSE(window.probe().enabled(QStringLiteral("btnProg")));
    EXPECT_FALSE(window.probe().checked.contains(QStringLiteral("cbMakeRaport")));

    ASSERT_NO_FATAL_FAILURE(dismiss(Written, XK_Return));
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.focus == QStringLiteral("btnStart"); }))
        << window.probe().focus.toStdString();
    EXPECT_FALSE(window.probe().checked.contains(QStringLiteral("cbMakeRaport")));
    EXPECT_TRUE(
        QDir(QDir(home()).filePath(QStringLiteral("KXms"))).entryList(QDir::Files).isEmpty()); // no report
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// KXCFG idle after a read, and the module dies: with the keyboard in KXCFG, and with another window
// (the technician's terminal) in front. Each time the box comes, in front of KXCFG's window with the
// keyboard, naming the module's address and why the link went, and Return on it leaves the keyboard on
// "Rozpocznij"; the daily log has the box's words after the line of its own. "Rozpocznij" with the
// module gone: the connection refused is said at once, and logged the same way.
TEST_F(KxcfgProgramTest, TheModuleDyingWhileIdleAfterAReadIsSaidInFront)
{
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    for (const bool elsewhere : {false, true}) {
        SCOPED_TRACE(elsewhere ? "another window in front" : "KXCFG in front");
        ASSERT_NO_FATAL_FAILURE(read());
        ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
        QWidget terminal;
        terminal.setWindowTitle(QStringLiteral("terminal"));
        terminal.setGeometry(100, 100, 900, 600);
        if (elsewhere) {
            terminal.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&terminal));
            clickAt(terminal.geometry().center());
            ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == terminal.winId(); }, kEventLimitMs));
        }
        ASSERT_NO_FATAL_FAILURE(killModule());
        WindowId box = 0;
        ASSERT_NO_FATAL_FAILURE(waitForBox(lost(), &box));
        const std::vector<unsigned long> stacking = clientStacking();
        EXPECT_EQ(stacking.empty() ? 0 : stacking.back(), box);
        pressKey(XK_Return);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !boxes().contains(box); }, kEventLimitMs));
        ASSERT_TRUE(window.waitProbe([](const ProbeView &v) {
            return v.modal.isEmpty() && v.controls.value(QStringLiteral("btnStart")).focused;
        })) << window.probe().focus.toStdString();
        terminal.hide();
        if (!elsewhere) {
            ASSERT_NO_FATAL_FAILURE(startModule());
        }
    }
    const QString log = dailyLog(QStringLiteral("kx.log.txt"));
    EXPECT_EQ(log.count(QStringLiteral(" : Socket - Disconnect\r\n")), 2) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral(" : Socket - ") + QString(lost()).replace(u'\n', u' ') +
                        QStringLiteral("\r\n")),
              2)
        << log.toStdString();

    // Nothing listens on the module's port now.
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnStart")));
    const QString refused =
        QStringLiteral("Brak połączenia TCP z modułem.\n127.0.0.1:%1: połączenie odrzucone (nikt "
                       "nie nasłuchuje na tym porcie).")
            .arg(port);
    ASSERT_NO_FATAL_FAILURE(window.answer(refused, QStringLiteral("OK"), kSessionLimitMs));
    const QString after = dailyLog(QStringLiteral("kx.log.txt"));
    EXPECT_EQ(after.count(QStringLiteral(" : SocketErr - 0\r\n")), 1) << after.toStdString();
    EXPECT_EQ(after.count(QStringLiteral(" : SocketErr - ") + QString(refused).replace(u'\n', u' ') +
                          QStringLiteral("\r\n")),
              1)
        << after.toStdString();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// Every box has one line of the daily log with its words. Kept values of a ROr-u whose write stopped,
// then a KXqm read in the same window: the box that says the form shows the KXqm now and where the
// ROr-u's values stay is one line. A module silent part-way through a read: the box and its line
// hold both the box's first line and where the module was awaited.
TEST_F(KxcfgProgramTest, TheBoxesOfAnotherModulesReadAndOfASilentModuleAreLinesWithTheirWords)
{
    ASSERT_NO_FATAL_FAILURE(
        startModuleNumbered(777001, {QStringLiteral("--delay"), QStringLiteral("all:300")}));
    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(changeAndWrite());
    ASSERT_NO_FATAL_FAILURE(killNumberedAtFirstWrite(777001));
    ASSERT_NO_FATAL_FAILURE(window.answer(lost(), QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_TRUE(QFileInfo::exists(kept(777001)));

    ASSERT_NO_FATAL_FAILURE(startModuleNumbered(555001, {}, QStringLiteral("2100")));
    ASSERT_NO_FATAL_FAILURE(read());
    const QString another = QStringLiteral("Odczytany moduł (KXqm, firmware 21.00, numer 555001) nie jest "
                                           "modułem (ROr-u, firmware 01.05, numer 777001)");
    ASSERT_TRUE(window.waitBox(another, kSessionLimitMs)) << window.probe().modal.toStdString();
    const QString said = window.probe().modal;
    EXPECT_TRUE(said.contains(
        QStringLiteral("pozostają zachowane w pliku %1").arg(platform::quotedPath(kept(777001)))))
        << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(window.answer(another, QStringLiteral("OK"), kEventLimitMs));
    QString log = dailyLog(QStringLiteral("kx.log.txt"));
    EXPECT_EQ(
        log.count(QStringLiteral(" : UnfinishedWrite - ") + platform::logLine(said) + QStringLiteral("\r\n")),
        1)
        << log.toStdString();
    EXPECT_EQ(log.count(another), 1) << log.toStdString();
    ASSERT_NO_FATAL_FAILURE(killModule());
    ASSERT_NO_FATAL_FAILURE(window.answer(lost(), QStringLiteral("OK"), kSessionLimitMs));

    // Silent once the wake-up and blocks 00 to 03 have been answered: the next request is sent five
    // times.
    ASSERT_NO_FATAL_FAILURE(startModuleNumbered(
        555001, {QStringLiteral("--silent-after"), QStringLiteral("5")}, QStringLiteral("2100")));
    ASSERT_NO_FATAL_FAILURE(read());
    const QString unanswered =
        QStringLiteral(
            "Zbyt wiele prób wysłania polecenia.\n127.0.0.1:%1: moduł nie odpowiedział na polecenie")
            .arg(port);
    // Five sends, a reply awaited 15 s after each.
    ASSERT_TRUE(window.waitBox(unanswered, 5 * 15000 + kSessionLimitMs))
        << window.probe().modal.toStdString();
    const QString box = window.probe().modal;
    ASSERT_NO_FATAL_FAILURE(window.answer(unanswered, QStringLiteral("OK"), kEventLimitMs));
    log = dailyLog(QStringLiteral("kx.log.txt"));
    EXPECT_EQ(log.count(QStringLiteral(" : NoReply - ") + QString(box).replace(u'\n', u' ') +
                        QStringLiteral("\r\n")),
              1)
        << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("NoReply - ")), 1) << log.toStdString();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// "Zapisz konfigurację" under a name already taken: the question names the file it would replace, and
// Return ("Nie") keeps the file as it was; "Tak" replaces it. The file cut to its first eight lines
// (the section and seven keys, whole lines) loads with a warning that names the file and the fields
// that kept the module's values, once in the daily log; a file whose section holds no key of the
// configuration is refused, and the form stays as it was.
TEST_F(KxcfgProgramTest, ASavedFileIsReplacedOnlyWhenAskedAndAFileCutShortSaysWhatKeptTheModulesValues)
{
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(
        startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1",
                     {QStringLiteral("btnStart"), QStringLiteral("btnProg"), QStringLiteral("rgInterface"),
                      QStringLiteral("edIP"), QStringLiteral("edConfigPort"), QStringLiteral("PCTRL"),
                      QStringLiteral("edAPN"), QStringLiteral("edPINGIP"), QStringLiteral("btnSaveCfg"),
                      QStringLiteral("btnLoadCfg")}));
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();

    const QString saveDialog = QStringLiteral("Zapisz konfigurację");
    const QString dupk = configFile(QStringLiteral("dupk.kxms"));
    ASSERT_NO_FATAL_FAILURE(
        chooseConfigFile(QStringLiteral("btnSaveCfg"), saveDialog, QStringLiteral("dupk")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(dupk).isFile(); }, kEventLimitMs));
    const QByteArray first = bytesOf(dupk);
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("inny.apn")));
    const QString question =
        QStringLiteral("Plik %1 już istnieje. Czy go nadpisać?").arg(platform::quotedPath(dupk));
    ASSERT_NO_FATAL_FAILURE(
        chooseConfigFile(QStringLiteral("btnSaveCfg"), saveDialog, QStringLiteral("dupk")));
    ASSERT_NO_FATAL_FAILURE(dismiss(question, XK_Return));
    ASSERT_TRUE(window.waitProgramTime(500));
    EXPECT_EQ(bytesOf(dupk), first);
    ASSERT_NO_FATAL_FAILURE(
        chooseConfigFile(QStringLiteral("btnSaveCfg"), saveDialog, QStringLiteral("dupk")));
    ASSERT_NO_FATAL_FAILURE(window.answer(question, QStringLiteral("Tak"), kEventLimitMs));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return bytesOf(dupk).contains("\r\nEDAPN=inny.apn\r\n"); }, kEventLimitMs))
        << bytesOf(dupk).constData();

    // Cut to its first eight lines.
    const QByteArray whole = bytesOf(dupk);
    qsizetype eight = 0;
    for (int line = 0; line < 8; ++line)
        eight = whole.indexOf("\r\n", eight) + 2;
    const QString cut = configFile(QStringLiteral("krotki.kxms"));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("przed.apn")));
    ASSERT_NO_FATAL_FAILURE(loadConfigFile(QStringLiteral("krotki.kxms"), whole.left(eight)));
    const QString defaults =
        QStringLiteral(
            "Konfigurację z pliku %1 wczytano, ale plik nie podaje wartości wszystkich pól. Pola, dla "
            "których nie ma w nim wartości, zachowały wartości modułu (ROr-u, firmware 01.05):")
            .arg(platform::quotedPath(cut));
    ASSERT_TRUE(window.waitBox(defaults, kEventLimitMs)) << window.probe().modal.toStdString();
    const QString said = window.probe().modal;
    for (const QString &line : {QStringLiteral("„Kontrola sieci”: wszystkie pola"),
                                QStringLiteral("„Logowanie GPRS”: wszystkie pola"),
                                QStringLiteral("Sprawdź je przed zapisem konfiguracji do modułu.")})
        EXPECT_TRUE(said.split(u'\n').contains(line)) << line.toStdString() << '\n' << said.toStdString();
    ASSERT_NO_FATAL_FAILURE(window.answer(defaults, QStringLiteral("OK"), kEventLimitMs));
    EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("inny.apn")));
    EXPECT_TRUE(window.waitText(QStringLiteral("edPINGIP"), QStringLiteral("008.008.008.008")));
    EXPECT_EQ(dailyLog(QStringLiteral("kx.log.txt")).count(QStringLiteral(" : LoadCfg - ") + defaults), 1);

    // The section and a key of no field.
    const QString foreign = configFile(QStringLiteral("obcy.kxms"));
    ASSERT_NO_FATAL_FAILURE(loadConfigFile(QStringLiteral("obcy.kxms"), "[CFG]\r\nFOO=1\r\n"));
    const QString refused =
        QStringLiteral("%1: sekcja [CFG] nie zawiera żadnej wartości konfiguracji: nie jest to "
                       "plik konfiguracji.")
            .arg(platform::quotedPath(foreign));
    ASSERT_TRUE(window.waitBox(refused, kEventLimitMs)) << window.probe().modal.toStdString();
    EXPECT_EQ(window.probe().modal, QStringLiteral("Nie można wczytać konfiguracji.\n") + refused);
    ASSERT_NO_FATAL_FAILURE(window.answer(refused, QStringLiteral("OK"), kEventLimitMs));
    ASSERT_TRUE(window.waitProgramTime(500));
    EXPECT_EQ(window.probe().text(QStringLiteral("edAPN")), QStringLiteral("inny.apn"));
    EXPECT_EQ(dailyLog(QStringLiteral("kx.log.txt"))
                  .count(QStringLiteral(" : LoadCfg - Nie można wczytać konfiguracji. ") + refused),
              1);

    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// Configurations saved by KXCFG load into KXCFG started afresh, a window that has read no module:
// a ROr-u 1.05's (its time server NTP), saved again as it was, and a KXqm's whose "Interwał pobierania
// [godz.]" was set to 12.
// That module read again in the fresh program, the file loaded after the read and written: the module
// holds the interval of the file.
TEST_F(KxcfgProgramTest, SavedConfigurationsLoadIntoAFreshProgramAndAKxqmsIntervalReachesTheModule)
{
    const QStringList controls = {QStringLiteral("btnStart"),
                                  QStringLiteral("btnProg"),
                                  QStringLiteral("btnEnd"),
                                  QStringLiteral("rgInterface"),
                                  QStringLiteral("edIP"),
                                  QStringLiteral("edConfigPort"),
                                  QStringLiteral("PCTRL"),
                                  QStringLiteral("edAPN"),
                                  QStringLiteral("btnSaveCfg"),
                                  QStringLiteral("btnLoadCfg"),
                                  QStringLiteral("edGetTimeInterval13")};
    const QString saveDialog = QStringLiteral("Zapisz konfigurację");
    const QString loadDialog = QStringLiteral("Wczytaj konfigurację");
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1", controls));
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    const QString roru = configFile(QStringLiteral("roru.kxms"));
    ASSERT_NO_FATAL_FAILURE(
        chooseConfigFile(QStringLiteral("btnSaveCfg"), saveDialog, QStringLiteral("roru")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(roru).isFile(); }, kEventLimitMs));
    EXPECT_TRUE(bytesOf(roru).contains("\r\nRGTIMESERVER=1\r\n")) << bytesOf(roru).constData();
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnEnd")));
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnStart")); }));
    ASSERT_NO_FATAL_FAILURE(killModule());

    ASSERT_NO_FATAL_FAILURE(ProgramTest::startModule(QStringLiteral(KX_SIM_PATH),
                                                     {QStringLiteral("--firmware"), QStringLiteral("2100")}));
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(window.clickTab(QStringLiteral("pgTIME")));
    ASSERT_TRUE(
        window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("edGetTimeInterval13")); }));
    const QString moduleInterval = window.probe().text(QStringLiteral("edGetTimeInterval13"));
    ASSERT_NE(moduleInterval, QStringLiteral("12"));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edGetTimeInterval13"), QStringLiteral("12")));
    const QString kxqm = configFile(QStringLiteral("kxqm.kxqm"));
    ASSERT_NO_FATAL_FAILURE(
        chooseConfigFile(QStringLiteral("btnSaveCfg"), saveDialog, QStringLiteral("kxqm")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return bytesOf(kxqm).contains("\r\nEDGGETTIMEINTERVAL13=12\r\n"); },
                                kEventLimitMs))
        << bytesOf(kxqm).constData();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());

    // Afresh: a double click on the window's background (its lower part, 790 x 582, is bare until a
    // view is shown) shows the configuration view.
    ASSERT_NO_FATAL_FAILURE(startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1", controls));
    const QPoint background = x11.screenPosition(window.window()) + QPoint(395, 450);
    clickAt(background);
    clickAt(background);
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnLoadCfg")); }));
    for (const QString &name : {QStringLiteral("roru.kxms"), QStringLiteral("kxqm.kxqm")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_NO_FATAL_FAILURE(chooseConfigFile(QStringLiteral("btnLoadCfg"), loadDialog, name));
        ASSERT_TRUE(window.waitProgramTime(500));
        EXPECT_TRUE(window.probe().modal.isEmpty()) << window.probe().modal.toStdString();
        if (name != QStringLiteral("roru.kxms"))
            continue;
        // Saved again before any module is read, it is the file it was: its port speeds too, which
        // the window shows in the lists of the firmware the file names.
        const QString again = configFile(QStringLiteral("znowu.kxms"));
        ASSERT_NO_FATAL_FAILURE(
            chooseConfigFile(QStringLiteral("btnSaveCfg"), saveDialog, QStringLiteral("znowu")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(again).isFile(); }, kEventLimitMs));
        EXPECT_EQ(bytesOf(again), bytesOf(roru));
        EXPECT_TRUE(bytesOf(again).contains("\r\nFIRMWARE=105\r\n")) << bytesOf(again).constData();
    }
    EXPECT_TRUE(window.waitText(QStringLiteral("edGetTimeInterval13"), QStringLiteral("12")));
    EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("m2m.plus")));

    // The module read shows its own interval; the file loaded again, and written.
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    EXPECT_TRUE(window.waitText(QStringLiteral("edGetTimeInterval13"), moduleInterval));
    ASSERT_NO_FATAL_FAILURE(
        chooseConfigFile(QStringLiteral("btnLoadCfg"), loadDialog, QStringLiteral("kxqm.kxqm")));
    EXPECT_TRUE(window.waitText(QStringLiteral("edGetTimeInterval13"), QStringLiteral("12")));
    ASSERT_TRUE(window.waitProbe(readDoneOnAnyPage, kEventLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    ASSERT_NO_FATAL_FAILURE(window.answer(Written, QStringLiteral("OK"), kSessionLimitMs));
    EXPECT_EQ(stored("02").mid(12, 2), QByteArray("0C")) << stored("02").constData();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// Kept values of a stopped write whose configuration holds only the work mode and the PIN (a file cut
// short): the module's read offers them, and "Tak" puts them into the form with a warning that names the
// fields that kept the module's values, once in the daily log after the line of the values taken. The kept
// file stays as it was until the window closes; then it keeps what the form holds.
TEST_F(KxcfgProgramTest, KeptValuesThatLackFieldsAreSaidAsAFileThatLacksThem)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(kept()).path()));
    ASSERT_TRUE(QFile::setPermissions(QFileInfo(kept()).path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray cut = "[CFG]\r\nRGTRYB=2\r\nEDPIN=4321\r\n[MODULE]\r\nFIRMWARE=105\r\nSERIAL=123456\r\n";
    {
        QFile file(kept());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(cut), cut.size());
        ASSERT_TRUE(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    }
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startKxcfg());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_NO_FATAL_FAILURE(window.answer(offerTo(123456), QStringLiteral("Tak"), kSessionLimitMs));
    const QString head = QStringLiteral(
        "Wartości przerwanego zapisu do modułu (ROr-u, firmware 01.05, numer 123456) wpisano do formularza, "
        "ale nie obejmują one wszystkich pól. Pola, których wartości nie zachowano, mają wartości modułu "
        "(ROr-u, firmware 01.05):");
    ASSERT_TRUE(window.waitBox(head, kEventLimitMs)) << window.probe().modal.toStdString();
    const QStringList said = window.probe().modal.split(u'\n');
    for (const QString &line : {QStringLiteral("„Parametry APN”: wszystkie pola"),
                                QStringLiteral("„Kontrola sieci”: wszystkie pola"),
                                QStringLiteral("Sprawdź je przed zapisem konfiguracji do modułu.")})
        EXPECT_TRUE(said.contains(line)) << line.toStdString() << '\n' << said.join(u'\n').toStdString();
    EXPECT_EQ(bytesOf(kept()), cut);
    ASSERT_NO_FATAL_FAILURE(window.answer(head, QStringLiteral("OK"), kEventLimitMs));
    EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("internet.test")));
    const QString taken =
        QStringLiteral("UnfinishedWrite - wartości przerwanego zapisu do modułu (ROr-u, firmware "
                       "01.05, numer 123456) wpisano do formularza");
    const QString told = QStringLiteral("UnfinishedWrite - ") + head + u' ';
    EXPECT_EQ(log().count(told), 1) << log().toStdString();
    EXPECT_LT(log().indexOf(taken), log().indexOf(told)) << log().toStdString();
    EXPECT_EQ(bytesOf(kept()), cut);

    ASSERT_NO_FATAL_FAILURE(closeKeepingValues(QStringLiteral("Czy zamknąć okno?"), kept()));
    EXPECT_TRUE(bytesOf(kept()).contains("\r\nEDPIN=4321\r\n"));
    EXPECT_TRUE(bytesOf(kept()).contains("\r\nEDAPN=internet.test\r\n"));
}

// ---------------------------------------------------------------------------------------------
// A configuration file written to modules other than the one it was saved from, and refusals of
// "Programuj" the technician can act on.

// The controls these tests look at.
const QStringList FileControls = {
    QStringLiteral("btnStart"),  QStringLiteral("btnProg"),       QStringLiteral("rgInterface"),
    QStringLiteral("edIP"),      QStringLiteral("edConfigPort"),  QStringLiteral("PCTRL"),
    QStringLiteral("edAPN"),     QStringLiteral("btnSaveCfg"),    QStringLiteral("btnLoadCfg"),
    QStringLiteral("rgTimeGet"), QStringLiteral("edGetTimeIP13"), QStringLiteral("edGetTimeInterval13")};

// A configuration prepared at the desk: KXCFG started afresh, its configuration view shown by a double
// click on the window's background, an APN typed and saved (a .gprscfg, which holds no value for most
// fields). At the module (a KXqm 21.00) the file loaded after the read says which fields kept the
// module's values, once in the daily log; "Programuj" writes at once: the module holds the file's APN and
// its own time-sync interval.
TEST_F(KxcfgProgramTest, AFilePreparedWithoutAModuleWritesToTheModuleKeepingItsOwnWhereItHoldsNone)
{
    ASSERT_NO_FATAL_FAILURE(ProgramTest::startModule(QStringLiteral(KX_SIM_PATH), {}));
    ASSERT_NO_FATAL_FAILURE(startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1", FileControls));
    const QPoint background = x11.screenPosition(window.window()) + QPoint(395, 450);
    clickAt(background);
    clickAt(background);
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("btnSaveCfg")); }));
    ASSERT_NO_FATAL_FAILURE(window.clickTab(QStringLiteral("pgPPP")));
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("edAPN")); }));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("biuro.apn")));
    const QString prepared = configFile(QStringLiteral("biuro.gprscfg"));
    ASSERT_NO_FATAL_FAILURE(chooseConfigFile(QStringLiteral("btnSaveCfg"),
                                             QStringLiteral("Zapisz konfigurację"), QStringLiteral("biuro")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(prepared).isFile(); }, kEventLimitMs));
    ASSERT_TRUE(bytesOf(prepared).contains("\r\nEDGGETTIMEINTERVAL13=\r\n")) << bytesOf(prepared).constData();

    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(chooseConfigFile(QStringLiteral("btnLoadCfg"),
                                             QStringLiteral("Wczytaj konfigurację"),
                                             QStringLiteral("biuro.gprscfg")));
    const QString head =
        QStringLiteral(
            "Konfigurację z pliku %1 wczytano, ale plik nie podaje wartości wszystkich pól. Pola, dla "
            "których nie ma w nim wartości, zachowały wartości modułu (KXqm, firmware 21.00):")
            .arg(platform::quotedPath(prepared));
    ASSERT_TRUE(window.waitBox(head, kEventLimitMs)) << window.probe().modal.toStdString();
    const QStringList said = window.probe().modal.split(u'\n');
    for (const QString &line :
         {QStringLiteral("„Funkcje związane z czasem”: „Pobieranie czasu z”, „Interwał "
                         "pobierania [godz.]”"),
          QStringLiteral("„Konfiguracja portów”: „Port TCP (INT. YUT)”, „Rozmiar pakietu [B]”, "
                         "„Przedawnienie pakietyzacji [ms]”, „KONFIGURACJA”"),
          QStringLiteral("Sprawdź je przed zapisem konfiguracji do modułu.")})
        EXPECT_TRUE(said.contains(line)) << line.toStdString() << '\n' << said.join(u'\n').toStdString();
    ASSERT_NO_FATAL_FAILURE(window.answer(head, QStringLiteral("OK"), kEventLimitMs));
    EXPECT_EQ(dailyLog(QStringLiteral("kx.log.txt")).count(QStringLiteral(" : LoadCfg - ") + head + u' '), 1);
    EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("biuro.apn")));
    EXPECT_EQ(window.probe().text(QStringLiteral("edGetTimeInterval13")), QStringLiteral("24"));

    ASSERT_TRUE(window.waitProbe(readDoneOnAnyPage, kEventLimitMs)) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    ASSERT_NO_FATAL_FAILURE(window.answer(Written, QStringLiteral("OK"), kSessionLimitMs));
    EXPECT_TRUE(stored("01").contains(QByteArray("biuro.apn").toHex().toUpper())) << stored("01").constData();
    EXPECT_EQ(stored("02").mid(12, 2), QByteArray("18")) << stored("02").constData();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// A KXqm takes its time from the meter, so the time server's fields are hidden; a file gives the server
// an address that is none ("10.0.0"). "Programuj" refuses, naming the field and the choice that shows it,
// with the time page in front and the keys on that choice; the technician chooses the HTTP server there,
// mends the address, and the write goes through.
TEST_F(KxcfgProgramTest, ARefusedFieldThatIsHiddenIsShownByTheChoiceTheRefusalNames)
{
    ASSERT_NO_FATAL_FAILURE(ProgramTest::startModule(QStringLiteral(KX_SIM_PATH), {}));
    ASSERT_NO_FATAL_FAILURE(startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1", FileControls));
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    ASSERT_TRUE(window.waitProbe(readDone, kSessionLimitMs)) << window.probe().modal.toStdString();
    const QString file = configFile(QStringLiteral("serwer.kxqm"));
    ASSERT_NO_FATAL_FAILURE(chooseConfigFile(
        QStringLiteral("btnSaveCfg"), QStringLiteral("Zapisz konfigurację"), QStringLiteral("serwer")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(file).isFile(); }, kEventLimitMs));
    QByteArray bytes = bytesOf(file);
    const qsizetype at = bytes.indexOf("\r\nEDGGETTIMEIP13=") + 2;
    ASSERT_GT(at, 2);
    bytes.replace(at, bytes.indexOf("\r\n", at) - at, "EDGGETTIMEIP13=10.0.0");
    ASSERT_NO_FATAL_FAILURE(loadConfigFile(QStringLiteral("serwer.kxqm"), bytes));
    ASSERT_TRUE(window.waitProgramTime(500));
    ASSERT_TRUE(window.probe().modal.isEmpty()) << window.probe().modal.toStdString();

    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    const QString refused = QStringLiteral(
        "Niepoprawna wartość w polu „IP serwera” („10.0.0”). Konfiguracja nie została zapisana.\nPole jest "
        "ukryte: aby je zobaczyć, wybierz „serwera HTTP” lub „serwera NTP” w polu „Pobieranie czasu z”.");
    ASSERT_TRUE(window.waitBox(refused, kEventLimitMs)) << window.probe().modal.toStdString();
    EXPECT_EQ(window.probe().modal, refused);
    ASSERT_NO_FATAL_FAILURE(dismiss(refused, XK_Return));
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) {
        return v.modal.isEmpty() && v.shown(QStringLiteral("rgTimeGet")) &&
               v.focus.contains(QLatin1String("rgTimeGet"));
    })) << window.probe().focus.toStdString();
    EXPECT_FALSE(window.probe().shown(QStringLiteral("edGetTimeIP13")));
    EXPECT_EQ(
        dailyLog(QStringLiteral("kx.log.txt"))
            .count(QStringLiteral(" : Write - nie rozpoczęty: ") + QString(refused).replace(u'\n', u' ')),
        1);

    ASSERT_NO_FATAL_FAILURE(window.clickItem(QStringLiteral("rgTimeGet"), 0));
    ASSERT_TRUE(
        window.waitProbe([](const ProbeView &v) { return v.shown(QStringLiteral("edGetTimeIP13")); }));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edGetTimeIP13"), QStringLiteral("10.0.0.1")));
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnProg")));
    ASSERT_NO_FATAL_FAILURE(window.answer(Written, QStringLiteral("OK"), kSessionLimitMs));
    EXPECT_EQ(stored("02").left(8), QByteArray("0A000001")) << stored("02").constData();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// ---------------------------------------------------------------------------------------------
// A read ended by the close, in the daily log

// kx-sim silent once the wake-up word and blocks 00 and 01 have been answered: KXCFG asks for block 02
// again. The window closed meanwhile, as the window manager's close (Alt+F4) does: KXCFG ends without a
// question (nothing is written), and its daily log says what the close ended, after the module's
// first answer.
TEST_F(KxcfgProgramTest, AReadTheCloseEndsHasItsLineInTheDailyLog)
{
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--silent-after"), QStringLiteral("3")}));
    ASSERT_NO_FATAL_FAILURE(
        startProgram(QStringLiteral(KXCFG_PROGRAM), "TfrmGPRS1",
                     {QStringLiteral("btnStart"), QStringLiteral("rgInterface"), QStringLiteral("edIP"),
                      QStringLiteral("edConfigPort"), QStringLiteral("lblStatus")}));
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(read());
    const QString retry = QStringLiteral("Odczyt bloku 02: brak odpowiedzi modułu, ponawiam (próba 2 z 5)");
    // The reply awaited 15 s over TCP.
    ASSERT_TRUE(window.waitProbe(
        [&](const ProbeView &v) { return v.text(QStringLiteral("lblStatus")).startsWith(retry); },
        15000 + kSessionLimitMs))
        << window.probe().text(QStringLiteral("lblStatus")).toStdString();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    const QString log = dailyLog(QStringLiteral("kx.log.txt"));
    const QString line = QStringLiteral(
        " : Read - sesję z modułem zakończono zamknięciem okna: trwało polecenie „Odczyt bloku 02” (próba 2 "
        "z 5). Odczytano bloki 00 (informacje o urządzeniu), 01. W module nic się nie zmieniło.\r\n");
    EXPECT_EQ(log.count(line), 1) << log.toStdString();
    EXPECT_LT(log.indexOf(QStringLiteral("AVAIL - FIRST BLOCK RECEIVED")), log.indexOf(line))
        << log.toStdString();
}

} // namespace
