// The GSM configurators run as the technician runs them, the module played by gsm-sim: a write
// the module dies in the middle of, the window closed and the program started again; the close
// question left open while the write ends, asked again where it would lose values; a write the module stops
// while the daily log cannot be kept, its two boxes answered in turn by Return.
#include "tests/launcher/desktop_input.h"
#include "tests/launcher/window_manager_check.h"
#include "tests/programs/program_fixture.h"

#include "platform/message_text.h"

#include <QDate>
#include <QDirIterator>
#include <QFileInfo>
#include <QFont>
#include <QFontMetrics>
#include <QUrl>

#include <sys/stat.h>

#include <X11/keysym.h>

namespace {

using namespace program_test;

const QString ReadOk = QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem.");
const QString WriteOk = QStringLiteral("Zapis konfiguracji do urządzenia zakończony powodzeniem.");
const QString WriteQuestion = QStringLiteral("Czy na pewno zapisać konfigurację do urządzenia?");
const QString BreakOff = QStringLiteral("Czy przerwać zapis i zamknąć program?");
// How often a box that waits for others looks whether they have been answered (UnfinishedWrite).
constexpr int kBoxLookMs = 200;

struct GsmProgram
{
    const char *name;
    const char *path;
    QByteArray windowClass;
    const char *build; // gsm-sim's --build
};

void PrintTo(const GsmProgram &program, std::ostream *out)
{
    *out << program.name;
}

class GsmProgramTest : public ProgramTest, public ::testing::WithParamInterface<GsmProgram>
{
protected:
    void startModule(const QStringList &options = {})
    {
        ProgramTest::startModule(QStringLiteral(GSM_SIM_PATH),
                                 QStringList{QStringLiteral("--build"), QLatin1String(GetParam().build)} +
                                     options);
    }
    // The program, its splash screen gone.
    void startConfigurator()
    {
        ASSERT_NO_FATAL_FAILURE(startProgram(
            QString::fromUtf8(GetParam().path), GetParam().windowClass,
            {QStringLiteral("btnReadDevice"), QStringLiteral("btnWriteDevice"), QStringLiteral("TfrmSplash"),
             QStringLiteral("rbGPRS"), QStringLiteral("edModuleIP"), QStringLiteral("seModuleTCPPort"),
             QStringLiteral("edAPN"), QStringLiteral("sePacketSize"), QStringLiteral("btnSaveFile"),
             QStringLiteral("btnLogViewer"), QStringLiteral("lvLog"), QStringLiteral("btnLoadLog"),
             QStringLiteral("btnSaveLog"), QStringLiteral("btnLoadFile")}));
        ASSERT_TRUE(window.waitProbe([](const ProbeView &v) {
            return v.controls.contains(QStringLiteral("TfrmSplash")) &&
                   !v.shown(QStringLiteral("TfrmSplash"));
        }));
    }
    // "GPRS", the module's address and port typed.
    void chooseModule()
    {
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("rbGPRS")));
        ASSERT_TRUE(
            window.waitProbe([](const ProbeView &v) { return v.enabled(QStringLiteral("edModuleIP")); }));
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edModuleIP"), QStringLiteral("127.0.0.1")));
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("seModuleTCPPort"), QString::number(port)));
    }
    static bool idle(const ProbeView &v)
    {
        return v.enabled(QStringLiteral("btnWriteDevice")) && v.modal.isEmpty();
    }
    // "Zapis konf. do urządzenia", confirmed; the write is under way.
    void write()
    {
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnWriteDevice")));
        ASSERT_NO_FATAL_FAILURE(window.answer(WriteQuestion, QStringLiteral("Tak"), kEventLimitMs));
    }

    QString kept() const
    {
        return QDir(home()).filePath(
            QStringLiteral("Niedokończone zapisy/%1-26031601.zapis").arg(QLatin1String(GetParam().name)));
    }
    static QByteArray apnHex() { return QByteArray("nowy.apn").toHex().toUpper(); }
    // The module from now on slow to answer, so that a write lasts long enough to be broken off:
    // each answer 2 s late, so the write outlasts the boxes and key presses of a loaded machine.
    void slowModuleDown()
    {
        ASSERT_NO_FATAL_FAILURE(killModule());
        ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--delay"), QStringLiteral("all:2000")}));
    }
    // Return pressed on the box that asks this: it goes, and the program runs on.
    void pressReturnOn(const QString &question) { dismiss(question, XK_Return); }
};

// The module dies once record 03 is written. The form keeps what was typed; the window closed
// anyway keeps it in a file beside the program, readable by the technician alone; the program
// started again offers it at the read of that module, and the write completes the work.
TEST_P(GsmProgramTest, ClosedAfterTheModuleDiedMidWriteTheNextRunCompletesTheWrite)
{
    // Each reply late, so that the module dies well before record 05 (the packet size) reaches it.
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--delay"), QStringLiteral("all:500")}));
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
    const QString moduleSize = window.probe().text(QStringLiteral("sePacketSize"));
    ASSERT_NE(moduleSize, QStringLiteral("256"));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("sePacketSize"), QStringLiteral("256")));
    ASSERT_NO_FATAL_FAILURE(write());

    // The module dies once record 03 is written.
    ASSERT_NO_FATAL_FAILURE(killModuleAtFirstWrite());
    const QByteArray ports = stored("05");

    // The program says so; the form keeps the values.
    ASSERT_NO_FATAL_FAILURE(window.answer(QStringLiteral("Połączenie z urządzeniem zostało przerwane!"),
                                          QStringLiteral("OK"), kSessionLimitMs));
    EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    EXPECT_TRUE(window.waitText(QStringLiteral("sePacketSize"), QStringLiteral("256")));
    EXPECT_TRUE(QFileInfo::exists(kept())) << kept().toStdString();

    // Closed: asked first; the question's close and the window's close sent together ask again,
    // the program stays; closed then, it ends.
    ASSERT_NO_FATAL_FAILURE(closesTogetherAskAgain(QStringLiteral("Czy zamknąć program?")));
    ASSERT_NO_FATAL_FAILURE(closeKeepingValues(QStringLiteral("Czy zamknąć program?"), kept()));

    // The module back, and the program started again, set as the technician left it: the read
    // offers the values; the form shows the module's packet size until "Tak" puts the typed one
    // back.
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    EXPECT_TRUE(window.waitText(QStringLiteral("seModuleTCPPort"), QString::number(port)));
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    // Asked once the read's own message has been answered: one box at a time.
    ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
    const QString offer = QStringLiteral("nie został dokończony.\nWpisać do formularza");
    ASSERT_TRUE(window.waitBox(offer, kEventLimitMs)) << window.probe().modal.toStdString();
    ASSERT_EQ(window.probe().text(QStringLiteral("sePacketSize")), moduleSize)
        << "record 05 was written before the module died";
    ASSERT_NO_FATAL_FAILURE(window.answer(offer, QStringLiteral("Tak"), kEventLimitMs));
    // The form takes the values once the program has taken the answer, a moment after the box.
    EXPECT_TRUE(window.waitText(QStringLiteral("sePacketSize"), QStringLiteral("256")));
    EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    ASSERT_TRUE(window.waitProbe(idle));

    // The write completes the work: the module holds the typed values, nothing is kept.
    ASSERT_NO_FATAL_FAILURE(write());
    ASSERT_NO_FATAL_FAILURE(window.answer(WriteOk, QStringLiteral("OK"), kSessionLimitMs));
    EXPECT_TRUE(stored("04").contains(apnHex())) << stored("04").constData();
    EXPECT_NE(stored("05"), ports);
    EXPECT_FALSE(QFileInfo::exists(kept()));

    // Nothing left to ask about: the window closes at once.
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// The window closed during a write, and the question left open: the write goes on to its end, the
// question goes by itself, and the result is the one box shown; once it is acknowledged, the
// close the technician asked for goes on, asking nothing more, for it loses nothing.
TEST_P(GsmProgramTest, ACloseQuestionLeftOpenWhileTheWriteEndsClosesAfterTheResult)
{
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--delay"), QStringLiteral("all:400")}));
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(write());
    ASSERT_TRUE(
        window.waitProbe([](const ProbeView &v) { return !v.enabled(QStringLiteral("btnWriteDevice")); }));

    ASSERT_NO_FATAL_FAILURE(closeWindow());
    const WindowId asked = boxSaying(BreakOff, kEventLimitMs);
    ASSERT_NE(asked, 0u) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(expectOnlyBox(WriteOk, asked));
    EXPECT_EQ(program.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(window.answer(WriteOk, QStringLiteral("OK"), kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_FALSE(QFileInfo::exists(kept()));
}

// Return on a question that would break work off answers the one that lets it go on. The window
// closed during a write and told "Tak": the values typed are kept, the box says where and when they
// come back; started again, the read of that module offers them.
TEST_P(GsmProgramTest, ReturnLetsTheWriteGoOnAndABreakOffKeepsTheValuesTyped)
{
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    ASSERT_NO_FATAL_FAILURE(slowModuleDown());
    ASSERT_NO_FATAL_FAILURE(write());
    ASSERT_TRUE(
        window.waitProbe([](const ProbeView &v) { return !v.enabled(QStringLiteral("btnWriteDevice")); }));

    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(pressReturnOn(BreakOff));
    // Once the program has taken the answer, a moment after the box went: the write goes on.
    ASSERT_TRUE(window.waitProgramTime(kBoxLookMs));
    EXPECT_FALSE(window.probe().enabled(QStringLiteral("btnWriteDevice")));

    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(window.answer(BreakOff, QStringLiteral("Tak"), kEventLimitMs));
    const QString where =
        QStringLiteral(
            "zachowano w pliku %1: program zaproponuje je przy następnym odczycie konfiguracji z modułu")
            .arg(platform::quotedPath(kept()));
    ASSERT_NO_FATAL_FAILURE(window.answer(where, QStringLiteral("OK"), kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_EQ(modeOf(kept()), 0600);

    ASSERT_NO_FATAL_FAILURE(killModule());
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    // The offer of the kept values: Escape, Return and the box's close button each answer the
    // keeping "Tak": the values go into the form and their file stays until they are written.
    const unsigned long keys[] = {XK_Escape, XK_Return, 0};
    for (const unsigned long key : keys) {
        SCOPED_TRACE(key == XK_Escape ? "Escape" : key == XK_Return ? "Return" : "the close button");
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
        ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
        ASSERT_NO_FATAL_FAILURE(dismiss(QStringLiteral("nie został dokończony.\nWpisać do formularza"), key));
        EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
        EXPECT_TRUE(QFileInfo(kept()).isFile());
    }
    // Pending now: closing asks, and Return, Escape and the box's close button each stay.
    for (const unsigned long key : keys) {
        ASSERT_NO_FATAL_FAILURE(closeWindow());
        ASSERT_NO_FATAL_FAILURE(dismiss(QStringLiteral("Czy zamknąć program?"), key));
        EXPECT_EQ(program.state(), QProcess::Running);
    }
    ASSERT_NO_FATAL_FAILURE(closeKeepingValues(QStringLiteral("Czy zamknąć program?"), kept()));
}

// "Odczyt konf. z pliku", a name typed in the dialog that names no file (in a folder of the system),
// Return: the dialog takes it and goes, and the program's own box names the file whole, with its
// folder, under its whole title, where the dialog's own box said "Brak pliku." of the bare name
// under a title cut short.
TEST_P(GsmProgramTest, ANameTypedInTheOpenDialogIsSaidWholeByTheProgram)
{
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnLoadFile")));
    WindowId dialog = 0;
    ASSERT_NO_FATAL_FAILURE(waitForBox(QStringLiteral("Wczytaj konfigurację z pliku"), &dialog));
    typeText(QStringLiteral("/sys/nope.xjgsm103\n"));
    const QString said =
        QStringLiteral("Nie można wczytać pliku z konfiguracją!\n„/sys/nope.xjgsm103”: plik nie istnieje.");
    WindowId box = 0;
    ASSERT_NO_FATAL_FAILURE(waitForBox(said, &box));
    EXPECT_EQ(boxes(), QList<WindowId>{box});
    const QString title = x11.titleOf(box);
    EXPECT_EQ(title, QStringLiteral("%1 – Błąd").arg(QLatin1String(GetParam().name)));
    QFont bold = QGuiApplication::font();
    bold.setBold(true);
    EXPECT_GE(x11.sizeOf(box).width(),
              QFontMetrics(bold).horizontalAdvance(title) + 4 * QFontMetrics(bold).height());
    ASSERT_NO_FATAL_FAILURE(dismiss(said, XK_Return));
    ASSERT_NO_FATAL_FAILURE(expectStaysOpen());
}

// A run with a home folder of its own: what the file dialog remembers (the folders it showed) is
// kept beside the program, in the toolkit's settings there, and the home folder is left as it was.
TEST_P(GsmProgramTest, AFileDialogLeavesTheHomeFolderAsItWasAndRemembersBesideTheProgram)
{
    const QString user = work.filePath(QStringLiteral("user"));
    ASSERT_TRUE(QDir().mkpath(user));
    env.set("HOME", QFile::encodeName(user));
    env.set("XDG_CONFIG_HOME", QFile::encodeName(QDir(user).filePath(QStringLiteral(".config"))));
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnLoadFile")));
    ASSERT_NO_FATAL_FAILURE(dismiss(QStringLiteral("Wczytaj konfigurację z pliku"), XK_Escape));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());

    QStringList left;
    QDirIterator it(user, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        left << it.next();
    EXPECT_TRUE(left.isEmpty()) << left.join(QLatin1Char('\n')).toStdString();
    QFile kept(QDir(home()).filePath(QStringLiteral("Ustawienia Qt/QtProject.conf")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << kept.fileName().toStdString();
    const QByteArray remembered = kept.readAll();
    EXPECT_TRUE(remembered.contains("[FileDialog]")) << remembered.toStdString();
    EXPECT_TRUE(remembered.contains("history=" + QUrl::fromLocalFile(home()).toEncoded()))
        << remembered.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Programs, GsmProgramTest,
                         ::testing::Values(GsmProgram{"XJGSMCFG", XJGSMCFG_PROGRAM, "TfrmQV1JQ3GSM", "xj"},
                                           GsmProgram{"KX1KX3CFG", KX1KX3CFG_PROGRAM, "TfrmKX1KX3", "kx"}),
                         [](const ::testing::TestParamInfo<GsmProgram> &info) {
                             return std::string(info.param.name);
                         });

// What does not depend on the build, with XJGSMCFG alone.
class XjProgramTest : public GsmProgramTest
{
protected:
    // The module and the program started, its splash screen gone, and "Odczyt loga zdarzeń" pressed
    // as the first operation.
    void readTheLog()
    {
        ASSERT_NO_FATAL_FAILURE(startModule());
        ASSERT_NO_FATAL_FAILURE(startProgram(QString::fromUtf8(GetParam().path), GetParam().windowClass,
                                             {QStringLiteral("btnReadLog"), QStringLiteral("TfrmSplash"),
                                              QStringLiteral("rbGPRS"), QStringLiteral("edModuleIP"),
                                              QStringLiteral("seModuleTCPPort"), QStringLiteral("lvLog")}));
        ASSERT_TRUE(window.waitProbe([](const ProbeView &v) {
            return v.controls.contains(QStringLiteral("TfrmSplash")) &&
                   !v.shown(QStringLiteral("TfrmSplash"));
        }));
        ASSERT_NO_FATAL_FAILURE(chooseModule());
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadLog")));
    }
    // The module's serial-number field, as its state file gives it (hexadecimal).
    void setModuleSerial(const char *hex) const
    {
        QFile state(stateFile());
        ASSERT_TRUE(state.open(QIODevice::WriteOnly));
        state.write(QByteArray("0F: ") + hex + "\n");
    }
    // The program started (a box it shows as it starts answered first), the module read, an APN
    // typed, and a write under way, the module slow to answer.
    void startAWrite(const QString &atStart)
    {
        ASSERT_NO_FATAL_FAILURE(startConfigurator());
        if (!atStart.isEmpty()) {
            ASSERT_NO_FATAL_FAILURE(window.answer(atStart, QStringLiteral("OK"), kEventLimitMs));
        }
        ASSERT_NO_FATAL_FAILURE(chooseModule());
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
        ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
        ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
        ASSERT_NO_FATAL_FAILURE(slowModuleDown());
        ASSERT_NO_FATAL_FAILURE(write());
    }
    // A write broken off by the close ("Tak"); the box says what was kept.
    void breakOffAWrite(const QString &said, const QString &atStart = {})
    {
        ASSERT_NO_FATAL_FAILURE(startAWrite(atStart));
        ASSERT_NO_FATAL_FAILURE(closeWindow());
        ASSERT_NO_FATAL_FAILURE(window.answer(BreakOff, QStringLiteral("Tak"), kEventLimitMs));
        ASSERT_NO_FATAL_FAILURE(window.answer(said, QStringLiteral("OK"), kEventLimitMs));
    }
    QString folder() const { return QDir(home()).filePath(QStringLiteral("Niedokończone zapisy")); }
    QString log() const { return dailyLog(QStringLiteral("xjgsmcfg.log.txt")); }
    // The program started with a FIFO in the place of the module's kept file, said at start; the
    // configuration read, typed and written, and the module dies: the values are in memory only.
    void stopAWriteWithAFifoInTheKeptFilesPlace()
    {
        ASSERT_NO_FATAL_FAILURE(startModule());
        ASSERT_NO_FATAL_FAILURE(startAWrite(QStringLiteral("to jest potok (FIFO), nie zwykły plik")));
        ASSERT_NO_FATAL_FAILURE(killModuleAtFirstWrite());
        ASSERT_NO_FATAL_FAILURE(window.answer(QStringLiteral("nie zostały zachowane poza programem"),
                                              QStringLiteral("OK"), kSessionLimitMs));
        // The box gone before the next click reaches the window.
        ASSERT_NO_FATAL_FAILURE(expectStaysOpen());
    }
};

// Links planted in place of the folder of the kept values and of a kept file: the values are never
// written through them nor read from them; the box as the program starts names what is there and
// where it leads, it is left as it is, and a read does not say it again. The close question said
// that the values would be lost, so the close does not ask a second time.
TEST_P(XjProgramTest, KeptValuesNeverGoThroughALink)
{
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, folder()));
    ASSERT_NO_FATAL_FAILURE(startModule());
    const QString named = QStringLiteral("%1: to jest dowiązanie symboliczne do %2, nie folder")
                              .arg(platform::quotedPath(folder()), platform::quotedPath(elsewhere));
    // Said at start; the boxes after it say in short that it stands in the way.
    ASSERT_NO_FATAL_FAILURE(
        breakOffAWrite(QStringLiteral("nie zostały zachowane: o przyczynie program już informował."),
                       QStringLiteral("nie mogą być odczytane ani zachowane: ") + named));
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    EXPECT_TRUE(QFileInfo(folder()).isSymLink());

    // A link in the place of the module's kept file, to a file elsewhere.
    ASSERT_TRUE(QFile::remove(folder()));
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString other = QDir(elsewhere).filePath(QStringLiteral("cudzy.plik"));
    QFile file(other);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("nie ruszać");
    file.close();
    ASSERT_TRUE(QFile::link(other, kept()));
    ASSERT_NO_FATAL_FAILURE(killModule());
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(
        window.answer(QStringLiteral("%1: to jest dowiązanie symboliczne do %2, nie zwykły plik")
                          .arg(platform::quotedPath(kept()), platform::quotedPath(other)),
                      QStringLiteral("OK"), kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_TRUE(window.waitProgramTime(2 * kBoxLookMs));
    EXPECT_TRUE(window.probe().modal.isEmpty()) << window.probe().modal.toStdString();
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_TRUE(QFileInfo(kept()).isSymLink());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("nie ruszać"));
}

// A damaged kept file met at two reads is said at the first and moved aside. Then the folder turns
// into a link while the form holds the values of a stopped write, and another module is read: the
// program asks what is to become of the values it now holds in memory only, and says no more than
// is so; Escape saves them to a file of the technician's choice. That module is then written.
TEST_P(XjProgramTest, ADamagedFileIsSaidOnceAndValuesInMemoryOnlyAreAskedAbout)
{
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_TRUE(QDir().mkpath(folder()));
    {
        QFile damaged(kept());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("uszkodzony");
    }
    for (const bool first : {true, false}) {
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
        ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
        if (first) {
            ASSERT_NO_FATAL_FAILURE(window.answer(
                QStringLiteral(
                    "Nie można użyć wartości przerwanego zapisu konfiguracji zachowanych w pliku %1: "
                    "plik ma 10 B")
                    .arg(platform::quotedPath(kept())),
                QStringLiteral("OK"), kEventLimitMs));
        }
    }
    ASSERT_TRUE(window.waitProgramTime(2 * kBoxLookMs));
    EXPECT_TRUE(window.probe().modal.isEmpty()) << window.probe().modal.toStdString();
    EXPECT_FALSE(QFileInfo::exists(kept()));
    EXPECT_TRUE(QFileInfo(kept() + QStringLiteral(".uszkodzony")).isFile());

    // A write the module dies in: the values are kept in their file.
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    ASSERT_NO_FATAL_FAILURE(slowModuleDown());
    ASSERT_NO_FATAL_FAILURE(write());
    ASSERT_NO_FATAL_FAILURE(killModuleAtFirstWrite());
    ASSERT_NO_FATAL_FAILURE(window.answer(QStringLiteral("Połączenie z urządzeniem zostało przerwane!"),
                                          QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_TRUE(QFileInfo(kept()).isFile());

    // The folder turns into a link; another module is read.
    const QString elsewhere = work.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(QDir().rename(folder(), elsewhere));
    ASSERT_TRUE(QFile::link(elsewhere, folder()));
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--serial"), QStringLiteral("26031777")}));
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
    // Escape keeps them: the file dialog comes, and a name typed saves them there.
    ASSERT_NO_FATAL_FAILURE(dismiss(
        QStringLiteral(
            "Odczytany moduł JQ-3/GSM nr 26031777 nie jest modułem JQ-3/GSM nr 26031601, do którego "
            "zapis konfiguracji nie został dokończony: formularz pokazuje teraz konfigurację odczytaną z "
            "modułu.\nWartości przerwanego zapisu do modułu JQ-3/GSM nr 26031601 nie są zachowane w "
            "pliku (%1: to jest dowiązanie symboliczne do %2, nie folder; pozostawiono go bez zmian): "
            "program ma je tylko w pamięci.")
            .arg(platform::quotedPath(folder()), platform::quotedPath(elsewhere)),
        XK_Escape));
    WindowId fileDialog = 0;
    ASSERT_NO_FATAL_FAILURE(waitForBox(QStringLiteral("Zapisz konfigurację do pliku"), &fileDialog));
    typeText(QStringLiteral("zapis\n"));
    const QString saved = QDir(home()).filePath(QStringLiteral("Konfiguracje/zapis."));
    ASSERT_NO_FATAL_FAILURE(window.answer(
        QStringLiteral("zapisano w pliku konfiguracji %1").arg(platform::quotedPath(saved).chopped(1)),
        QStringLiteral("OK"), kEventLimitMs));
    // What stands in the way was said in the question: not said again.
    ASSERT_TRUE(window.waitProgramTime(2 * kBoxLookMs));
    EXPECT_TRUE(window.probe().modal.isEmpty()) << window.probe().modal.toStdString();
    const QStringList files = QDir(QFileInfo(saved).path()).entryList({QStringLiteral("zapis.*")});
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(QFileInfo(saved).path()).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("nowy.apn"));

    // That module's configuration written; nothing held any more: the window closes at once.
    ASSERT_TRUE(window.waitProbe(idle));
    ASSERT_NO_FATAL_FAILURE(write());
    ASSERT_NO_FATAL_FAILURE(window.answer(WriteOk, QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// Two modules without a serial number: the second is offered the first one's values saying that
// nothing tells whether it is the same module, and Return leaves everything as it is.
TEST_P(XjProgramTest, TwoModulesWithoutASerialNumberAreNotTakenForOneAnother)
{
    ASSERT_NO_FATAL_FAILURE(setModuleSerial("000000000000000000"));
    ASSERT_NO_FATAL_FAILURE(startModule());
    const QString file = QDir(folder()).filePath(QStringLiteral("XJGSMCFG-bez-numeru.zapis"));
    ASSERT_NO_FATAL_FAILURE(
        breakOffAWrite(QStringLiteral("zachowano w pliku %1").arg(platform::quotedPath(file))));
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    ASSERT_TRUE(QFileInfo(file).isFile());

    // Another module without a number.
    ASSERT_NO_FATAL_FAILURE(killModule());
    QFile::remove(stateFile());
    ASSERT_NO_FATAL_FAILURE(setModuleSerial("000000000000000000"));
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_NO_FATAL_FAILURE(pressReturnOn(QStringLiteral("nie wiadomo, czy to ten sam moduł")));
    // The answer taken (the log says which): the form shows what was read.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return log().contains(QStringLiteral("nie wpisano; pozostają zachowane w pliku")); },
        kEventLimitMs))
        << log().toStdString();
    EXPECT_NE(window.probe().text(QStringLiteral("edAPN")), QStringLiteral("nowy.apn"));
    EXPECT_TRUE(QFileInfo(file).isFile());
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// Another module in the place of the one read (its serial number "12" where the read found "12",
// a zero byte and "ab"): the write is refused before anything is written, naming both.
TEST_P(XjProgramTest, AModuleSwappedBetweenTheReadAndTheWriteIsNotWritten)
{
    ASSERT_NO_FATAL_FAILURE(setModuleSerial("313200616200000000"));
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_NO_FATAL_FAILURE(killModule());
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--serial"), QStringLiteral("12")}));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    ASSERT_NO_FATAL_FAILURE(write());
    ASSERT_NO_FATAL_FAILURE(window.answer(
        QStringLiteral(
            "Formularz pokazuje konfigurację odczytaną z modułu JQ-3/GSM nr „12” (bajty pola: 31 32 00 "
            "61 62 00 00 00 00), a zgłosił się moduł JQ-3/GSM nr 12.\nNic nie zostało zapisane"),
        QStringLiteral("OK"), kSessionLimitMs));
    EXPECT_TRUE(stored("04").isEmpty());
    EXPECT_EQ(window.probe().text(QStringLiteral("edAPN")), QStringLiteral("nowy.apn"));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// A FIFO in the place of the module's kept file: a write to it stops, the module is read twice (the
// values, held in memory only, taken back each time) and the program closed, losing them as its
// question says. One line of the log says they could not be kept, one that they were lost. Started
// again, the same: the values saved with "Zapis konf. do pliku" are said to be there by the close
// question, and the read of another module says where they are instead of asking; the close then
// asks nothing.
TEST_P(XjProgramTest, AFifoInTheKeptFilesPlaceAndValuesSavedWithTheWindowsOwnButton)
{
    const QString module = QStringLiteral("JQ-3/GSM nr 26031601");
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(kept()).constData(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(stopAWriteWithAFifoInTheKeptFilesPlace());
    ASSERT_NO_FATAL_FAILURE(startModule());
    const QString offer =
        QStringLiteral("Zapis konfiguracji do modułu %1 nie został dokończony.").arg(module);
    for (int read = 0; read < 2; ++read) {
        ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
        ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
        ASSERT_NO_FATAL_FAILURE(window.answer(offer, QStringLiteral("Tak"), kEventLimitMs));
        EXPECT_TRUE(window.waitText(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
        ASSERT_TRUE(window.waitProbe(idle));
    }
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(
        window.answer(QStringLiteral("zamknięcie programu je utraci"), QStringLiteral("Tak"), kEventLimitMs));
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_EQ(
        log().count(QStringLiteral("nie zachowano wartości przerwanego zapisu do modułu %1").arg(module)), 1)
        << log().toStdString();
    EXPECT_EQ(
        log().count(QStringLiteral("program zamknięto; wartości przerwanego zapisu do modułu %1 utracono")
                        .arg(module)),
        1);
    ASSERT_NO_FATAL_FAILURE(killModule());

    // Saved with "Zapis konf. do pliku" (the module's firmware asked first): the close question says
    // where, and closing loses nothing. (The module starts afresh: it dies at its first write.)
    ASSERT_TRUE(QFile::remove(stateFile()));
    ASSERT_NO_FATAL_FAILURE(stopAWriteWithAFifoInTheKeptFilesPlace());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnSaveFile")));
    WindowId box = 0;
    ASSERT_NO_FATAL_FAILURE(waitForBox(QStringLiteral("Wybierz wersję modułu"), &box));
    pressKey(XK_Return);
    ASSERT_NO_FATAL_FAILURE(waitForBox(QStringLiteral("Zapisz konfigurację do pliku"), &box));
    typeText(QStringLiteral("zapis\n"));
    const QDir configurations(QDir(home()).filePath(QStringLiteral("Konfiguracje")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return configurations.entryList({QStringLiteral("zapis.*")}).size() == 1; }, kEventLimitMs));
    const QString saved =
        configurations.filePath(configurations.entryList({QStringLiteral("zapis.*")}).first());
    ASSERT_NO_FATAL_FAILURE(closeSaysWhereTheyAre(saved, module, QStringLiteral("xjgsmcfg.log.txt")));

    // Another module read: where they are is said, nothing asked.
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--serial"), QStringLiteral("26031777")}));
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
    ASSERT_NO_FATAL_FAILURE(window.answer(
        QStringLiteral("Wartości przerwanego zapisu zapisano w pliku %1.").arg(platform::quotedPath(saved)),
        QStringLiteral("OK"), kEventLimitMs));
    ASSERT_TRUE(window.waitProbe(idle));
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
    EXPECT_EQ(log().count(QStringLiteral("utracono")), 1); // the first run's
}

// The window closed during a write whose values cannot be kept (a FIFO in their file's place), the
// question left unanswered while the module dies: the question goes by itself and the stop's box
// comes; once it is acknowledged the program does not end unasked, for that would lose the values
// typed: the close question of a stopped write comes, "Nie" the default, and Return keeps the program
// and the values. Closed then with "Tak", it ends and its log says the values were lost.
TEST_P(XjProgramTest, ACloseLeftUnansweredWhereTheValuesCannotBeKeptAsksAgainAfterTheResult)
{
    const QString module = QStringLiteral("JQ-3/GSM nr 26031601");
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(kept()).constData(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startAWrite(QStringLiteral("to jest potok (FIFO), nie zwykły plik")));
    // The writes have begun: the module has told who it is.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(stateFile()); }, kSessionLimitMs));

    ASSERT_NO_FATAL_FAILURE(closeLeftUnansweredAsksAgain(
        BreakOff, QStringLiteral("Połączenie z urządzeniem zostało przerwane!"),
        QStringLiteral("Czy zamknąć program?"), QStringLiteral("zamknięcie programu je utraci"),
        [this] { return log(); }));
    EXPECT_EQ(
        log().count(QStringLiteral("program zamknięto; wartości przerwanego zapisu do modułu %1 utracono")
                        .arg(module)),
        1)
        << log().toStdString();
}

// The keyboard alone after a read: its box answered by Return leaves the focus on "Odczyt konf. z
// urządzenia", not on "Przegląd loga zdarzeń"; Tab leads on to that button, Space opens the viewer,
// and Tab takes the focus from its list to its buttons and Shift+Tab back.
TEST_P(XjProgramTest, AfterAReadTheKeyboardGoesOnFromItsButtonAndThroughTheViewer)
{
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(dismiss(ReadOk, XK_Return));
    ASSERT_TRUE(QTest::qWaitFor([&] { return activeWindow() == window.window(); }, kEventLimitMs));
    const auto focusOn = [this](const char *name) {
        return window.waitProbe(
            [name](const ProbeView &v) { return v.controls.value(QLatin1String(name)).focused; });
    };
    ASSERT_TRUE(focusOn("btnReadDevice"));
    EXPECT_FALSE(window.probe().controls.value(QStringLiteral("btnLogViewer")).focused);
    // On past "Zapis konf. do urządzenia", "Ustawienia domyślne" and "Odczyt loga zdarzeń".
    for (int tab = 0; tab < 4; ++tab)
        pressKey(XK_Tab);
    ASSERT_TRUE(focusOn("btnLogViewer"));
    pressKey(XK_space);

    // The viewer comes up with the keyboard, on its list.
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes().size() == 1 && activeWindow() == boxes().first(); },
                                kEventLimitMs));
    ASSERT_TRUE(focusOn("lvLog"));
    pressKey(XK_Tab);
    ASSERT_TRUE(focusOn("btnLoadLog"));
    pressKey(XK_Tab);
    ASSERT_TRUE(focusOn("btnSaveLog"));
    pressKeyWithShift(XK_Tab);
    ASSERT_TRUE(focusOn("btnLoadLog"));
    pressKeyWithShift(XK_Tab);
    ASSERT_TRUE(focusOn("lvLog"));

    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// The year's folder of the daily logs a link, and a write the module refuses part-way: the warning
// that the logs are not kept (said with the first box the log would hold: the read's result) and the
// boxes come one after the other, each in front with the keyboard, and Return answers each (the
// write's stop too). Nothing reaches the linked folder.
TEST_P(XjProgramTest, ALogWarningAndAStoppedWriteComeInTurnEachAnsweredByReturn)
{
    const QString elsewhere = work.filePath(QStringLiteral("logi"));
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    const QString logs = QDir(home()).filePath(QStringLiteral("LOGS"));
    ASSERT_TRUE(QDir().mkpath(logs));
    ASSERT_TRUE(QFile::link(elsewhere, QDir(logs).filePath(QString::number(QDate::currentDate().year()))));
    // Record 03 taken, record 04 refused.
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--refuse-write"), QStringLiteral("04")}));
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    ASSERT_NO_FATAL_FAILURE(answerInTurnByReturn({QStringLiteral("Nie zapisano logów: "), ReadOk}));
    ASSERT_NO_FATAL_FAILURE(window.retype(QStringLiteral("edAPN"), QStringLiteral("nowy.apn")));
    ASSERT_NO_FATAL_FAILURE(write());
    ASSERT_NO_FATAL_FAILURE(
        answerInTurnByReturn({QStringLiteral("Błąd zapisu konfiguracji do urządzenia!")}));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    ASSERT_NO_FATAL_FAILURE(closeKeepingValues(QStringLiteral("Czy zamknąć program?"), kept()));
}

// Of these windows, the one the window manager stacks above the others; 0 when it stacks none.
WindowId topmostOf(const QList<WindowId> &windows)
{
    const std::vector<unsigned long> stacking = clientStacking();
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        if (windows.contains(*it))
            return *it;
    }
    return 0;
}

// "Odczyt loga zdarzeń" as the first operation, the traffic trace (WithDebug=1) a FIFO: the warning
// that the trace is not written and the read's result come one after the other, each in front with
// the keyboard and answered by Return, and the warning is a line of the program's daily log, once;
// the event-log viewer the read brings up never comes over them, and once they are answered it is in
// front of the main window with the keyboard on its list. Escape closes it, and the keyboard is back
// in the main window.
TEST_P(XjProgramTest, TheViewerAReadBringsUpComesInFrontOnceTheBoxesBeforeItAreAnswered)
{
    QFile ini(QDir(home()).filePath(QStringLiteral("XJGSMCFG.ini")));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    ini.write("[Main]\r\nWithDebug=1\r\n");
    ini.close();
    const QString trace = QDir(home()).filePath(QStringLiteral("gsm.log"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(trace).constData(), 0600), 0);
    ASSERT_NO_FATAL_FAILURE(readTheLog());

    // In front with the keyboard: the viewer never comes up over them.
    ASSERT_NO_FATAL_FAILURE(answerEachByReturn(
        {QStringLiteral("Nie zapisano loga %1: to jest potok (FIFO)").arg(platform::quotedPath(trace)),
         QStringLiteral("Odczyt loga zdarzeń z urządzenia zakończony powodzeniem.")},
        [this](WindowId box, const QString &shown) {
            EXPECT_EQ(topmostOf(x11.shownWindowsOf(window.pid())), box) << shown.toStdString();
        }));
    EXPECT_EQ(log().count(QStringLiteral(" : Zapis ruchu - Nie zapisano loga %1: to jest potok (FIFO), nie "
                                         "zwykły plik; pozostawiono go bez zmian.\r\n")
                              .arg(platform::quotedPath(trace))),
              1)
        << log().toStdString();

    // The viewer, in front with the keyboard, on its list of the entries read.
    WindowId viewer = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<WindowId> shown = boxes();
            viewer = shown.size() == 1 ? shown.first() : 0;
            return viewer != 0 && activeWindow() == viewer;
        },
        kEventLimitMs))
        << "active: " << activeWindow() << ", shown: " << boxes().size();
    EXPECT_EQ(topmostOf({window.window(), viewer}), viewer);
    // (In one look: the program's look taken as the last box came up may show the list's focus
    // already, the box not yet activated.)
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) {
        return v.focus == QStringLiteral("lvLog") && v.modal.isEmpty();
    })) << window.probe().focus.toStdString()
        << " | " << window.probe().modal.toStdString();

    // Escape closes it, as it closes any window of its kind.
    pressKey(XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes().isEmpty() && activeWindow() == window.window(); },
                                kEventLimitMs))
        << "active: " << activeWindow() << ", shown: " << boxes().size();
    EXPECT_EQ(program.state(), QProcess::Running);
    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(expectEnded());
}

// Without a window manager, nobody but the program gives its windows the keyboard: the viewer a read
// of the event log brings up has it once the read's result has been answered by Return, its list
// focused; Escape closes it.
TEST_P(XjProgramTest, WithoutAWindowManagerTheViewerAReadBringsUpHasTheKeyboard)
{
    if (windowManagerRunning())
        GTEST_SKIP() << "a window manager gives the keyboard itself";
    ASSERT_NO_FATAL_FAILURE(readTheLog());
    const QString read = QStringLiteral("Odczyt loga zdarzeń z urządzenia zakończony powodzeniem.");
    WindowId box = 0;
    ASSERT_TRUE(window.waitProbe(
        [&](const ProbeView &v) {
            box = v.modal.contains(read) ? v.modalWindow : 0;
            return box != 0;
        },
        kSessionLimitMs))
        << window.probe().modal.toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return x11.keyboardWindow() == box; }, kEventLimitMs));
    pressKey(XK_Return);

    WindowId viewer = 0;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QList<WindowId> shown = boxes();
            viewer = shown.size() == 1 ? shown.first() : 0;
            return viewer != 0 && x11.keyboardWindow() == viewer;
        },
        kEventLimitMs))
        << "keyboard: " << x11.keyboardWindow() << ", shown: " << boxes().size();
    ASSERT_TRUE(window.waitProbe([](const ProbeView &v) {
        return v.focus == QStringLiteral("lvLog") && v.modal.isEmpty();
    })) << window.probe().focus.toStdString();
    pressKey(XK_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return boxes().isEmpty(); }, kEventLimitMs));
    EXPECT_EQ(program.state(), QProcess::Running);
}

INSTANTIATE_TEST_SUITE_P(Programs, XjProgramTest,
                         ::testing::Values(GsmProgram{"XJGSMCFG", XJGSMCFG_PROGRAM, "TfrmQV1JQ3GSM", "xj"}),
                         [](const ::testing::TestParamInfo<GsmProgram> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
