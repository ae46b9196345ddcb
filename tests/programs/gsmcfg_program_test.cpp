// The GSM configurators run as the technician runs them, the module played by gsm-sim: a write
// the module dies in the middle of, the window closed and the program started again; the close
// question left open while the write ends.
#include "tests/programs/program_fixture.h"

#include <QFileInfo>

namespace {

using namespace program_test;

const QString ReadOk = QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem.");
const QString WriteOk = QStringLiteral("Zapis konfiguracji do urządzenia zakończony powodzeniem.");
const QString WriteQuestion = QStringLiteral("Czy na pewno zapisać konfigurację do urządzenia?");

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
             QStringLiteral("edAPN"), QStringLiteral("sePacketSize")}));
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
    EXPECT_EQ(window.probe().text(QStringLiteral("edAPN")), QStringLiteral("nowy.apn"));
    EXPECT_EQ(window.probe().text(QStringLiteral("sePacketSize")), QStringLiteral("256"));
    EXPECT_TRUE(QFileInfo::exists(kept())) << kept().toStdString();

    // Closed: asked first, and the program ends.
    ASSERT_NO_FATAL_FAILURE(closeKeepingValues(QStringLiteral("Czy zamknąć program?"), kept()));

    // The module back, and the program started again, set as the technician left it: the read
    // offers the values; the form shows the module's packet size until "Tak" puts the typed one
    // back.
    ASSERT_NO_FATAL_FAILURE(startModule());
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    EXPECT_EQ(window.probe().text(QStringLiteral("seModuleTCPPort")), QString::number(port));
    ASSERT_NO_FATAL_FAILURE(window.click(QStringLiteral("btnReadDevice")));
    // Asked once the read's own message has been answered: one box at a time.
    ASSERT_NO_FATAL_FAILURE(window.answer(ReadOk, QStringLiteral("OK"), kSessionLimitMs));
    const QString offer = QStringLiteral("nie został dokończony.\nWpisać do formularza");
    ASSERT_TRUE(window.waitBox(offer, kEventLimitMs)) << window.probe().modal.toStdString();
    ASSERT_EQ(window.probe().text(QStringLiteral("sePacketSize")), moduleSize)
        << "record 05 was written before the module died";
    ASSERT_NO_FATAL_FAILURE(window.answer(offer, QStringLiteral("Tak"), kEventLimitMs));
    ASSERT_TRUE(window.waitProbe(idle));
    EXPECT_EQ(window.probe().text(QStringLiteral("sePacketSize")), QStringLiteral("256"));
    EXPECT_EQ(window.probe().text(QStringLiteral("edAPN")), QStringLiteral("nowy.apn"));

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

// The window closed during a write, and the question left open: the write goes on to its end,
// the question goes by itself, and the result is the one box shown; the window stays.
TEST_P(GsmProgramTest, ACloseQuestionLeftOpenClosesWhenTheWriteEnds)
{
    ASSERT_NO_FATAL_FAILURE(startModule({QStringLiteral("--delay"), QStringLiteral("all:400")}));
    ASSERT_NO_FATAL_FAILURE(startConfigurator());
    ASSERT_NO_FATAL_FAILURE(chooseModule());
    ASSERT_NO_FATAL_FAILURE(write());
    ASSERT_TRUE(
        window.waitProbe([](const ProbeView &v) { return !v.enabled(QStringLiteral("btnWriteDevice")); }));

    ASSERT_NO_FATAL_FAILURE(closeWindow());
    ASSERT_NO_FATAL_FAILURE(
        leaveQuestionOpen(QStringLiteral("Czy przerwać zapis i zamknąć program?"), WriteOk));
    EXPECT_TRUE(window.probe().enabled(QStringLiteral("btnWriteDevice")));
}

INSTANTIATE_TEST_SUITE_P(Programs, GsmProgramTest,
                         ::testing::Values(GsmProgram{"XJGSMCFG", XJGSMCFG_PROGRAM, "TfrmQV1JQ3GSM", "xj"},
                                           GsmProgram{"KX1KX3CFG", KX1KX3CFG_PROGRAM, "TfrmKX1KX3", "kx"}),
                         [](const ::testing::TestParamInfo<GsmProgram> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
