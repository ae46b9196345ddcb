// Configuration files: saving the form, loading it back, the layouts of both builds and files
// that are not what their name says.
#include "tests/gsmcfg/support/file_bytes.h"
#include "tests/gsmcfg/support/firmware_answer.h"
#include "tests/gsmcfg/support/form_rig.h"

#include "gsmcfg/protocol/config_file.h"
#include "gsmcfg/ui/edits.h"
#include "gsmcfg/ui/firmware_dialog.h"
#include "gsmcfg/ui/form_mapping.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/port_list.h"
#include "gsmcfg/ui/shell_settings.h"
#include "gsmcfg/ui/spin_edit.h"
#include "platform/base_folder.h"
#include "platform/message_text.h"
#include "platform/widgets/radio_group.h"
#include "tests/support/no_data_file.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimeEdit>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>

using namespace gsm;

namespace {

// First line of the box for a refused load. The tests that compare a whole box put a line break,
// the file's path and the reason after it, so a change to this text shows in several tests.
const QString kLoadFailed = QStringLiteral("Nie można wczytać pliku z konfiguracją!");
const QString kSaveFailed = QStringLiteral("Nie można zapisać pliku z konfiguracją!");
// The question before a file is replaced, naming it.
QString askedToReplace(const QString &path)
{
    return QStringLiteral("Plik „%1” już istnieje. Czy go nadpisać?").arg(path);
}

// Gives a test its own start: no settings file left from an earlier run, an empty configurations
// folder and one made-up serial port. GoogleTest builds a new fixture for each test, and the
// constructor runs before the test makes its main window, so the window finds this state already
// in place. The folder is not emptied afterwards, so the files of the last test stay there to be
// looked at.
struct FilesFixture : ::testing::Test
{
    // Set by its initialiser, before the constructor's body runs, because the body already empties
    // and makes this folder.
    QString folder = platform::besideProgram(QStringLiteral("Konfiguracje"));
    FilesFixture()
    {
        QFile::remove(ShellSettings::iniPath());
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        // A fixed list in place of the ports of the machine, so that a window made by a test finds
        // the same one port everywhere.
        setSerialPortDetector([]() {
            return QList<platform::SerialPortItem>{
                {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("ttyUSB0"), {}}};
        });
    }
    // The detector is set through a free function and would outlive the fixture, so it is taken
    // out here.
    ~FilesFixture() override { setSerialPortDetector(nullptr); }
    // The name is read as Latin-1, so it has to be plain ASCII. It may carry subfolders of its
    // own, as the test of a file that cannot be written does.
    QString at(const char *name) const { return folder + u'/' + QString::fromLatin1(name); }
};

// One row of the round trip: what to choose, which version and extension must follow from it, and
// where two known records lie in the bytes. A change to the file's layout means new numbers here.
struct Layout
{
    Build build;
    int firmwareItem; // the choice in the firmware-version dialog (XJGSMCfg)
    int fw;
    const char *extension;
    int size;
    int tcpPortAt; // where TGSMTCPPort and TGSMRestart begin in the file
    int restartAt;
};

// In all three rows the restart record is the last three bytes: 788 - 785, 789 - 786 and 794 - 791
// all give 3. The 01.03 layout is one byte longer than the 01.02 one, and both offsets move by
// that one byte, so the added byte lies before the TCP port record.
const Layout kLayouts[] = {
    {Build::XJ, 0, 102, "xjgsm", 788, 131, 785},
    {Build::XJ, 1, 103, "xjgsm103", 789, 132, 786},
    {Build::KX, 0, 102, "kx1kx3", 794, 134, 791}, // loading sets 102, which chooses nothing here
};

// Something on every page that a file keeps.
void editForm(GsmParameterPages &p, Build build, const QString &name)
{
    // The name is a parameter so that the round trip can fill the form twice, first with the name
    // that goes to the file and then with another, and see the first one return.
    p.edObjectName->setText(name);
    p.edAPN->setText(QStringLiteral("apn.energia"));
    p.seReadTCPPort->setValue(2223);
    p.cbPhoneActive[1]->setChecked(true);
    p.edPhoneNumber[1]->setText(QStringLiteral("601234567"));
    // The leading space is there on purpose: it has to come back from the file, not be trimmed.
    p.edMeterPassword->setText(QStringLiteral(" tajne"));
    p.cbDailyRestart->setChecked(true);
    p.dtpDailyRestart->setTime(QTime(3, 45));
    // The round trip expects this choice back as 2, but as 0 where usesConfig102() is true for the
    // layout.
    p.rgNetworkMode->setItemIndex(2);
    // These controls are set for the KX build alone. Index 3 of the speeds reads back as "9600"
    // and index 9 of the hours as "-3", which is how the round trip checks them.
    if (build == Build::KX) {
        p.cbBaudSpeed->setCurrentIndex(3);
        p.cbGMTHours->setCurrentIndex(9);
        p.cbSyncAfterSave->setChecked(true);
    }
}

} // namespace

class GsmConfigFiles : public FilesFixture, public ::testing::WithParamInterface<Layout>
{
};

// Saves the form, checks the bytes, spoils the form, loads the file and saves it again. A value
// lost on the way shows either in a control after the load or in the bytes of the second file.
TEST_P(GsmConfigFiles, SavedUnderANameWithoutExtensionAndLoadedBack)
{
    const Layout l = GetParam();
    FormOnModule t(l.build, l.build == Build::XJ ? 103 : 1200);
    GsmMainForm &form = t.form;
    GsmParameterPages &p = form.pages();
    // The answers to the version dialog and to the file dialog are prepared before the click,
    // since the checks straight after it expect the whole save to be over.
    FirmwareAnswer answer(form.firmwareDialog(), l.firmwareItem);
    editForm(p, l.build, QStringLiteral("Stacja 7"));

    t.rig.dialogs.fileAnswers = {at("konf")};
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnSaveFile")), Qt::LeftButton);
    // The version is asked for in the XJ build alone; there it decides the layout and the
    // extension. The KX build saves without the question.
    EXPECT_EQ(answer.shown, l.build == Build::XJ ? 1 : 0);
    EXPECT_EQ(t.rig.dialogs.texts(), QStringList{});
    const QString path = at("konf.") + QString::fromLatin1(l.extension);
    const QByteArray bytes = fileBytes(path);
    // Stops the test on a wrong size, because the offsets used below mean something only in a file
    // of the expected length.
    ASSERT_EQ(bytes.size(), l.size);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Owner may read and write, nobody else anything: the file holds the meter password and phone
    // numbers. The mask 0777 drops the file-type bits that stat() returns in the same field.
    EXPECT_EQ(st.st_mode & 0777, 0600);
    // 2223 is 0x08AF, and the low byte comes first in the file: AF 08.
    EXPECT_EQ(bytes.mid(l.tcpPortAt, 2), QByteArray::fromHex("AF08"));
    // Enabled, hour, minute, one byte each: 1, 3 and 45 (0x2D), from the 03:45 set in editForm().
    EXPECT_EQ(bytes.mid(l.restartAt, 3), QByteArray::fromHex("01032D"));
    // The records are read after the save, so this also shows that saving leaves the form's values
    // in the exchange's records, and that the layout written is the one of the chosen version.
    EXPECT_EQ(bytes, encodeConfigFile(form.exchange().records(), l.build, l.fw));
    const auto &dialog = t.rig.dialogs.entries().constLast();
    EXPECT_EQ(dialog.type, platform::DialogRecorder::Type::SaveFile);
    EXPECT_EQ(dialog.caption, QStringLiteral("Zapisz konfigurację do pliku")); // what it is for
    EXPECT_EQ(dialog.folder, folder);
    // The XJ filter lists both of its extensions together, so files of either version are seen
    // without switching the filter.
    EXPECT_EQ(dialog.filter, l.build == Build::XJ
                                 ? QStringLiteral("Pliki konfiguracyjne XJ/GSM (*.xjgsm *.xjgsm103)")
                                 : QStringLiteral("Pliki konfiguracyjne VA-1/ZO-3/GSM (*.kx1kx3)"));

    // Everything changed on the form, then the file brings it back.
    editForm(p, l.build, QStringLiteral("Inna"));
    // These values differ from those of editForm(), which has just put the same ones in again;
    // without this step a load that did nothing would pass for them.
    p.edAPN->setText(QStringLiteral("inny"));
    p.seReadTCPPort->setValue(1);
    p.cbPhoneActive[1]->setChecked(false);
    p.edMeterPassword->clear();
    p.dtpDailyRestart->setTime(QTime(9, 9));
    if (l.build == Build::KX)
        p.cbGMTHours->setCurrentIndex(0);
    // The other version is set first: 103 before loading a 102 file and 102 before a 103 one. The
    // version checked after the load can then come only from the load itself.
    form.exchange().setFwVersion(l.fw == 102 ? 103 : 102);
    const bool short102 = usesConfig102(l.build, l.fw);
    t.rig.dialogs.fileAnswers = {path};
    form.btnLoadFileClick();
    EXPECT_EQ(t.rig.dialogs.texts(), QStringList{});
    EXPECT_EQ(t.rig.dialogs.entries().constLast().folder, folder);
    EXPECT_EQ(t.rig.dialogs.entries().constLast().caption, QStringLiteral("Wczytaj konfigurację z pliku"));
    EXPECT_EQ(form.exchange().fwVersion(), l.fw);
    EXPECT_EQ(p.edObjectName->text(), QStringLiteral("Stacja 7"));
    EXPECT_EQ(p.edAPN->text(), QStringLiteral("apn.energia"));
    EXPECT_EQ(p.seReadTCPPort->value(), 2223);
    EXPECT_TRUE(p.cbPhoneActive[1]->isChecked());
    EXPECT_EQ(p.edPhoneNumber[1]->text(), QStringLiteral("601234567"));
    // The password comes back filled with spaces to ten characters: the six typed, " tajne", and
    // four more. The leading space is kept.
    EXPECT_EQ(p.edMeterPassword->text(), QStringLiteral(" tajne    "));
    EXPECT_EQ(p.dtpDailyRestart->time(), QTime(3, 45));
    EXPECT_EQ(p.rgNetworkMode->itemIndex(), short102 ? 0 : 2);
    if (l.build == Build::KX) {
        EXPECT_EQ(p.cbGMTHours->currentText(), QStringLiteral("-3"));
        EXPECT_EQ(p.cbBaudSpeed->currentText(), QStringLiteral("9600"));
    }

    // Saved again under a name with an extension: the same bytes.
    t.rig.dialogs.fileAnswers = {at("kopia.bin")};
    // The name has an extension, so none is added, not even the one of the layout. Equal bytes
    // show that the padded password, and a network mode that came back as 0, do not alter the
    // file. The XJ build asks for the version again here and gets the same answer.
    form.btnSaveFileClick();
    EXPECT_EQ(fileBytes(at("kopia.bin")), bytes);
}

INSTANTIATE_TEST_SUITE_P(Layouts, GsmConfigFiles, ::testing::ValuesIn(kLayouts),
                         [](const ::testing::TestParamInfo<Layout> &i) {
                             // GoogleTest wants names that are unique and made of letters, digits
                             // or underscores. The extensions are both, while the builds are not
                             // unique: XJ has two rows.
                             return std::string(i.param.extension);
                         });

// A refused load must leave three things as they were: the form, the firmware version and the
// exchange's records. Each gets a known value first, and the files then differ in what is wrong
// with them: size, values, or the kind of file.
TEST_F(FilesFixture, FilesOfTheWrongSizeOrWithValuesTheFormCannotShowChangeNothing)
{
    FormOnModule t(Build::XJ, 103);
    GsmMainForm &form = t.form;
    GsmParameterPages &p = form.pages();
    p.edObjectName->setText(QStringLiteral("Bez zmian"));
    form.exchange().setFwVersion(103);
    // Written straight into the records, not through the form, so that the comparison of records
    // does not rest on default values alone.
    setFieldText(form.exchange().records().FGSMAPN.APNName, QStringLiteral("rekord"));
    const QByteArray recordsBefore = encodeConfigFile(form.exchange().records(), Build::XJ, 103);

    // Hour 24 is one past the last hour of a day. The file made from these records has the right
    // size for 01.03, so it passes the size check and is refused for its contents.
    GsmRecords bad;
    bad.FGSMRestart = {1, 24, 0};
    bad.FGSMHarm = {0, 1, 1, 0};
    struct Case
    {
        const char *name;
        QByteArray bytes;
        QString says;
    };
    // Each refusal names the file, then says why.
    const QByteArray utf16 =
        QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(u"[Main]\r\nIP=10.0.0.1\r\n"), 44);
    // The middle part shared by the size refusals; each message puts it in at its %1. It names
    // both XJ sizes, since the size is what tells the two versions apart.
    const QString sizes =
        QStringLiteral("konfiguracja modułu QV-1/JQ-3/GSM zajmuje 788 B (oprogramowanie 01.02) "
                       "lub 789 B (01.03)");
    // 787 B is one short of the smaller layout and 790 B one over the larger, so the two verdicts,
    // cut short and not this kind of file, are tested right at their borders. The UTF-16 text has
    // 46 B: 2 for the byte order mark, 42 for its 21 characters and 2 for the closing zero, which
    // the length of 44 takes in.
    const Case cases[] = {
        {"krotki.xjgsm", QByteArray(787, '\1'),
         QStringLiteral("plik ma 787 B, a %1: plik jest niepełny.").arg(sizes)},
        {"dluzszy.xjgsm103", QByteArray(790, '\1'),
         QStringLiteral("plik ma 790 B, a %1: to nie jest plik z tą konfiguracją.").arg(sizes)},
        {"pusty.xjgsm103", QByteArray(), QStringLiteral("plik jest pusty, a %1.").arg(sizes)},
        {"duzy.xjgsm103", QByteArray(100000, 'x'),
         QStringLiteral("plik ma 100000 B, a %1: to nie jest plik z tą konfiguracją.").arg(sizes)},
        {"utf16.xjgsm103", utf16, QStringLiteral("plik ma 46 B, a %1: plik jest niepełny.").arg(sizes)},
        {"godzina.xjgsm103", encodeConfigFile(bad, Build::XJ, 103),
         QStringLiteral(
             "plik zawiera wartości, których nie można pokazać:\nRestart modułu o godzinie (24:00)")},
    };
    for (const Case &c : cases) {
        writeBytes(at(c.name), c.bytes);
        // Cleared for each file, so that the count of one below is the count for this file alone.
        t.rig.dialogs.clear();
        t.rig.dialogs.fileAnswers = {at(c.name)};
        form.btnLoadFileClick();
        ASSERT_EQ(t.rig.dialogs.texts().size(), 1) << c.name;
        const QString said = t.rig.dialogs.texts().first();
        // Compared from the start only, since the list of values that cannot be shown may go on
        // after the restart hour. The output on failure gives the whole text.
        EXPECT_TRUE(said.startsWith(kLoadFailed + QStringLiteral("\n„%1”: ").arg(at(c.name)) + c.says))
            << said.toStdString();
        EXPECT_EQ(t.rig.dialogs.entries().constLast().kind, platform::MsgKind::Error);
        EXPECT_EQ(t.rig.dialogs.entries().constLast().caption,
                  QStringLiteral("Konfigurator modułów QV-1/JQ-3/GSM"));
        EXPECT_EQ(p.edObjectName->text(), QStringLiteral("Bez zmian")) << c.name;
        EXPECT_EQ(form.exchange().fwVersion(), 103) << c.name;
        EXPECT_EQ(encodeConfigFile(form.exchange().records(), Build::XJ, 103), recordsBefore) << c.name;
    }

    // A file that is not there, a FIFO (never waited on), a link to an endless device: each says
    // why in Polish.
    const QString fifo = at("fifo.xjgsm");
    // Opening a FIFO for reading in the usual way waits until someone opens it for writing, and
    // here nobody does. A load that did so would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Reading this link to its end would never finish, so the refusal has to come from the kind of
    // file, not from a count of the bytes read.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero.xjgsm")));
    // The link's target does not exist. The expected message is the same as for a name that is not
    // there at all.
    ASSERT_TRUE(QFile::link(at("nigdzie"), at("wiszacy.xjgsm")));
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("folder.xjgsm")));
    {
        // Resizing gives the file its length without writing any data: 200 * 1024 * 1024 =
        // 209715200 B, the number in the message. The block ends the QFile's life, and so closes
        // the file, before the form is asked to load it.
        QFile huge(at("200mb.xjgsm"));
        ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
        ASSERT_TRUE(huge.resize(200LL * 1024 * 1024));
    }
    const std::pair<const char *, QString> refused[] = {
        {"brak.xjgsm", QStringLiteral("brak.xjgsm”: plik nie istnieje.")},
        {"wiszacy.xjgsm", QStringLiteral("wiszacy.xjgsm”: plik nie istnieje.")},
        {"folder.xjgsm", QStringLiteral("folder.xjgsm”: to jest folder, nie zwykły plik.")},
        {"fifo.xjgsm", QStringLiteral("fifo.xjgsm”: to jest potok (FIFO), nie zwykły plik.")},
        {"zero.xjgsm", QStringLiteral("zero.xjgsm”: to jest urządzenie, nie zwykły plik.")},
        {"200mb.xjgsm",
         QStringLiteral("200mb.xjgsm”: plik ma 209715200 B, a %1: to nie jest plik z tą konfiguracją.")
             .arg(sizes)},
    };
    for (const auto &[name, says] : refused) {
        t.rig.dialogs.clear();
        t.rig.dialogs.fileAnswers = {at(name)};
        form.btnLoadFileClick();
        ASSERT_EQ(t.rig.dialogs.texts().size(), 1) << name;
        EXPECT_TRUE(t.rig.dialogs.texts().first().startsWith(kLoadFailed));
        // Compared from the end: the quoted path before the file's name depends on where the
        // program runs, while the reason has to be the last thing in the box.
        EXPECT_TRUE(t.rig.dialogs.texts().first().endsWith(says))
            << t.rig.dialogs.texts().first().toStdString();
        EXPECT_EQ(p.edObjectName->text(), QStringLiteral("Bez zmian"));
    }

    // Any name typed in the open dialog comes to the program (the dialog shows no box of its own):
    // the box names it whole, with its folder, and says what is so.
    ASSERT_TRUE(QFile::link(at("siebie.xjgsm103"), at("siebie.xjgsm103")));
    // 789 B is exactly the size of a 01.03 configuration, so the size gives no reason to refuse
    // this file.
    writeBytes(at("kmsg"), QByteArray(789, '\1'));
    // Has to stay alive until the loop below is over, since the answer expected for this file
    // rests on it.
    const test_support::NoDataIn noData(at("kmsg"));
    // Whole paths here, not names in the folder, because the first one lies outside it. The box is
    // then compared in full, with the path as platform::quotedPath() writes it.
    const std::pair<QString, QString> typed[] = {
        {QStringLiteral("/sys/nope.xjgsm103"), QStringLiteral("plik nie istnieje.")},
        {at("siebie.xjgsm103"), QStringLiteral("to dowiązanie symboliczne, które prowadzi w pętli.")},
        {at("kmsg"),
         QStringLiteral("plik nie ma teraz danych do odczytania (system daje je dopiero, gdy się pojawią).")},
    };
    for (const auto &[name, says] : typed) {
        t.rig.dialogs.clear();
        t.rig.dialogs.fileAnswers = {name};
        form.btnLoadFileClick();
        EXPECT_EQ(
            t.rig.dialogs.texts(),
            QStringList(kLoadFailed + QStringLiteral("\n%1: %2").arg(platform::quotedPath(name), says)));
        EXPECT_EQ(p.edObjectName->text(), QStringLiteral("Bez zmian"));
    }

    // Cancelled: nothing at all.
    t.rig.dialogs.clear();
    // No name is waiting in fileAnswers, so the file dialog ends as cancelled, and that must bring
    // up no box.
    form.btnLoadFileClick();
    EXPECT_EQ(t.rig.dialogs.texts(), QStringList{});
}

// Each program loads the files it wrote, under whatever name (the size tells the layout), and
// refuses those of the other program's modules by name, whole or cut short; sizes next to a
// layout's are still refused as too short or too long.
TEST_F(FilesFixture, EachBuildsFilesInTheOtherAreNamedAsTheOtherFamilys)
{
    // A file of each layout as its program saves a form, with the name of its APN in it.
    const auto file = [](Build build, int fw) {
        // Each call fills a form of its own and takes the records from the form's mapping, so the
        // file holds values that the controls can show. Zeroed records would not do: an interval
        // of 0, for one, is refused on loading.
        FormOnModule source(build);
        GsmParameterPages &p = source.form.pages();
        p.edAPN->setText(QStringLiteral("apn.%1").arg(configFileExtension(build, fw)));
        // Looked for again after each successful load, together with the "apn." at the start of
        // the APN.
        p.speDataInterval->setValue(45);
        GsmRecords r;
        QList<TMachineState> steps;
        // EXPECT and not ASSERT: an ASSERT leaves with a plain return, which does not compile in a
        // lambda that returns a value.
        EXPECT_TRUE(GsmFormMapping(build, p).FormToConfig(r, fw, steps));
        return encodeConfigFile(r, build, fw);
    };
    const QByteArray xj102 = file(Build::XJ, 102), xj103 = file(Build::XJ, 103), kx = file(Build::KX, 102);
    ASSERT_EQ(xj102.size(), 788);
    ASSERT_EQ(xj103.size(), 789);
    ASSERT_EQ(kx.size(), 794);
    const QString here = QStringLiteral("a ten program konfiguruje moduły ");
    const QString unchanged = QStringLiteral("Formularz pozostał bez zmian");
    const QString xjSizes =
        QStringLiteral("konfiguracja modułu QV-1/JQ-3/GSM zajmuje 788 B (oprogramowanie 01.02) lub "
                       "789 B (01.03)");
    const QString kxFile =
        QStringLiteral("to konfiguracja modułu VA-1/ZO-3/GSM, %1QV-1/JQ-3/GSM. %2; ten plik wczytuje "
                       "program „Konfigurator modułów VA-1/ZO-3/GSM”.")
            .arg(here, unchanged);
    // Filled in two steps. arg() with two texts replaces the two lowest markers, %1 and %2, and
    // leaves %3 for the version, which the table puts in row by row.
    const QString xjFile =
        QStringLiteral("to konfiguracja modułu QV-1/JQ-3/GSM z oprogramowaniem %3, %1VA-1/ZO-3/GSM. "
                       "%2; ten plik wczytuje program „Konfigurator modułów QV-1/JQ-3/GSM”.")
            .arg(here, unchanged);
    const QString cutKx =
        QStringLiteral("to plik konfiguracji modułu VA-1/ZO-3/GSM (*.kx1kx3), %1QV-1/JQ-3/GSM. %2. "
                       "Do tego plik ma %3 B, a konfiguracja modułu VA-1/ZO-3/GSM zajmuje 794 B: ")
            .arg(here, unchanged);
    // After %1 and %2 are filled, the rows go on in the order of the markers: version and
    // extension (%3, %4), then the size found (%5) and the size expected (%6). The version stands
    // in two places and both are filled at once.
    const QString cutXj =
        QStringLiteral("to plik konfiguracji modułu QV-1/JQ-3/GSM z oprogramowaniem %3 (*.%4), "
                       "%1VA-1/ZO-3/GSM. %2. Do tego plik ma %5 B, a konfiguracja modułu "
                       "QV-1/JQ-3/GSM z oprogramowaniem %3 zajmuje %6 B: ")
            .arg(here, unchanged);
    const QString shortText = QStringLiteral("plik jest niepełny.");
    const QString longText = QStringLiteral("to nie jest plik z tą konfiguracją.");
    struct Case
    {
        Build program;
        const char *name;
        QByteArray bytes;
        int fw;       // the layout it is loaded with, 0: refused
        QString says; // the refusal after the file's name
    };
    // The whole sizes, 788, 789 and 794, decide the family even under the other program's
    // extension. Any other size is judged by the extension: 793 B as ".kx1kx3" is a cut file of
    // the other family to XJ, but as ".bin" merely too long against 789. In XJ the size also gives
    // the version, so 788 B under ".xjgsm103" loads as 102. The KX layout has one size, and there
    // the rows expect 102 under ".kx1kx3" and 103 under ".xjgsm".
    const Case cases[] = {
        // XJGSMCfg: its own files, under any name
        {Build::XJ, "a.xjgsm", xj102, 102, {}},
        {Build::XJ, "a.xjgsm103", xj103, 103, {}},
        {Build::XJ, "b.xjgsm103", xj102, 102, {}},
        {Build::XJ, "b.kx1kx3", xj103, 103, {}},
        {Build::XJ, "b Stacja 7", xj102, 102, {}},
        // the other family's, whole under any name, cut short or too long under its extension
        {Build::XJ, "c.kx1kx3", kx, 0, kxFile},
        {Build::XJ, "c.xjgsm", kx, 0, kxFile},
        {Build::XJ, "d.kx1kx3", kx.left(700), 0, cutKx.arg(700) + shortText},
        {Build::XJ, "e.kx1kx3", kx.left(793), 0, cutKx.arg(793) + shortText},
        {Build::XJ, "f.kx1kx3", kx + '\0', 0, cutKx.arg(795) + longText},
        {Build::XJ, "pusty.kx1kx3", QByteArray(), 0,
         QStringLiteral(
             "to plik konfiguracji modułu VA-1/ZO-3/GSM (*.kx1kx3), %1QV-1/JQ-3/GSM. %2. Do tego plik jest "
             "pusty, a konfiguracja modułu VA-1/ZO-3/GSM zajmuje 794 B.")
             .arg(here, unchanged)},
        // neither: next to its own sizes, or the other's under no extension of the other's
        {Build::XJ, "g.xjgsm", xj102.left(787), 0,
         QStringLiteral("plik ma 787 B, a %1: %2").arg(xjSizes, shortText)},
        {Build::XJ, "g.xjgsm103", xj103 + '\0', 0,
         QStringLiteral("plik ma 790 B, a %1: %2").arg(xjSizes, longText)},
        {Build::XJ, "g.bin", kx.left(793), 0,
         QStringLiteral("plik ma 793 B, a %1: %2").arg(xjSizes, longText)},

        // KX1KX3Cfg: its own files, under any name
        {Build::KX, "a.kx1kx3", kx, 102, {}},
        {Build::KX, "a.xjgsm", kx, 103, {}},
        // the other family's
        {Build::KX, "c.xjgsm", xj102, 0, xjFile.arg(QStringLiteral("01.02"))},
        {Build::KX, "c.xjgsm103", xj103, 0, xjFile.arg(QStringLiteral("01.03"))},
        {Build::KX, "c.kx1kx3", xj103, 0, xjFile.arg(QStringLiteral("01.03"))},
        {Build::KX, "d.xjgsm103", xj103.left(700), 0,
         cutXj.arg(QStringLiteral("01.03"), QStringLiteral("xjgsm103")).arg(700).arg(789) + shortText},
        {Build::KX, "d.xjgsm", xj102.left(787), 0,
         cutXj.arg(QStringLiteral("01.02"), QStringLiteral("xjgsm")).arg(787).arg(788) + shortText},
        {Build::KX, "e.xjgsm103", xj103 + '\0', 0,
         cutXj.arg(QStringLiteral("01.03"), QStringLiteral("xjgsm103")).arg(790).arg(789) + longText},
        // neither
        {Build::KX, "g.kx1kx3", kx.left(793), 0,
         QStringLiteral("plik ma 793 B, a konfiguracja modułu VA-1/ZO-3/GSM zajmuje 794 B: %1")
             .arg(shortText)},
        {Build::KX, "g.kx1kx3", kx + '\0', 0,
         QStringLiteral("plik ma 795 B, a konfiguracja modułu VA-1/ZO-3/GSM zajmuje 794 B: %1")
             .arg(longText)},
        {Build::KX, "g.bin", xj102.left(787), 0,
         QStringLiteral("plik ma 787 B, a konfiguracja modułu VA-1/ZO-3/GSM zajmuje 794 B: %1")
             .arg(shortText)},
    };
    for (const Case &c : cases) {
        const std::string trace = std::string(c.program == Build::XJ ? "XJ " : "KX ") + c.name + " (" +
                                  std::to_string(c.bytes.size()) + " B)";
        // Lasts until the end of this pass, so a failure anywhere in it tells the program, the
        // file's name and its size.
        SCOPED_TRACE(trace);
        // A new form for each row, so that nothing loaded by one row can make the next one pass.
        FormOnModule t(c.program, c.program == Build::XJ ? 103 : 1200);
        GsmMainForm &form = t.form;
        // A marker that does not begin with "apn.", as the APN in all three good files does. One
        // control thus shows both that a load took place and that a refusal changed nothing.
        form.pages().edAPN->setText(QStringLiteral("bez zmian"));
        // Known before the load: the XJ rows that expect 102 and the KX row that expects 103 can
        // then pass only if the load sets the version.
        form.exchange().setFwVersion(c.program == Build::XJ ? 103 : 102);
        // Several names come back in the table with other contents, so the old file goes first.
        QFile::remove(at(c.name));
        writeBytes(at(c.name), c.bytes);
        t.rig.dialogs.fileAnswers = {at(c.name)};
        QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("btnLoadFile")), Qt::LeftButton);
        if (c.fw != 0) {
            EXPECT_EQ(t.rig.dialogs.texts(), QStringList{});
            EXPECT_EQ(form.exchange().fwVersion(), c.fw);
            EXPECT_TRUE(form.pages().edAPN->text().startsWith(QStringLiteral("apn.")))
                << form.pages().edAPN->text().toStdString();
            EXPECT_EQ(form.pages().speDataInterval->value(), 45);
            continue;
        }
        ASSERT_EQ(t.rig.dialogs.texts().size(), 1);
        // Compared whole, so a word too many after the reason fails as well.
        EXPECT_EQ(t.rig.dialogs.texts().first(),
                  QStringLiteral("%1\n„%2”: %3").arg(kLoadFailed, at(c.name), c.says));
        EXPECT_EQ(t.rig.dialogs.entries().constLast().kind, platform::MsgKind::Error);
        EXPECT_EQ(form.pages().edAPN->text(), QStringLiteral("bez zmian"));
        EXPECT_EQ(form.exchange().fwVersion(), c.program == Build::XJ ? 103 : 102);
    }
}

// The name typed and the name written can differ by the added extension, and the question must be
// about the second. Three saves go through it: refused, agreed to, and to a new name.
TEST_F(FilesFixture, TheOverwriteQuestionIsAboutTheNameTheFileWillHave)
{
    FormOnModule t(Build::XJ, 103);
    GsmMainForm &form = t.form;
    FirmwareAnswer answer(form.firmwareDialog(), 0); // 01.02: ".xjgsm"
    // Seven bytes that are no configuration, so that a replaced file is told from a kept one by
    // its contents and by its size.
    writeBytes(at("stary.xjgsm"), "zostaje");

    // The name as typed does not exist, the name with its extension does: asked, and No keeps it.
    t.rig.dialogs.fileAnswers = {at("stary")};
    t.rig.dialogs.messageAnswers = {platform::mrNo};
    form.btnSaveFileClick();
    EXPECT_EQ(t.rig.dialogs.texts(), QStringList{askedToReplace(at("stary.xjgsm"))});
    EXPECT_EQ(t.rig.dialogs.entries().constLast().kind, platform::MsgKind::Warning);
    EXPECT_EQ(t.rig.dialogs.entries().constLast().buttons, platform::mbYes | platform::mbNo);
    EXPECT_EQ(t.rig.dialogs.entries().constLast().defaultButton, platform::mbNo); // a reflex key keeps it
    EXPECT_EQ(fileBytes(at("stary.xjgsm")), QByteArray("zostaje"));

    t.rig.dialogs.clear();
    t.rig.dialogs.fileAnswers = {at("stary.xjgsm")};
    t.rig.dialogs.messageAnswers = {platform::mrYes};
    form.btnSaveFileClick();
    EXPECT_EQ(t.rig.dialogs.texts(), QStringList{askedToReplace(at("stary.xjgsm"))});
    // The size of a whole 01.02 file: the old contents are replaced, not added to.
    EXPECT_EQ(fileBytes(at("stary.xjgsm")).size(), 788);

    // A new name: no question.
    t.rig.dialogs.clear();
    t.rig.dialogs.fileAnswers = {at("nowy")};
    form.btnSaveFileClick();
    EXPECT_EQ(t.rig.dialogs.texts(), QStringList{});
    EXPECT_EQ(fileBytes(at("nowy.xjgsm")).size(), 788);
    // Once for each save, the refused one included. The version has to be known before the
    // question about replacing, since it decides the extension and so the name asked about.
    EXPECT_EQ(answer.shown, 3);
}

TEST_F(FilesFixture, ARepeatedPhoneNumberStopsTheSaveBeforeTheFileDialog)
{
    FormOnModule t(Build::KX, 1200);
    GsmParameterPages &p = t.form.pages();
    // Two active entries that are not neighbours, so a comparison of adjacent entries alone would
    // not find the repeat.
    for (int i : {0, 5}) {
        p.cbPhoneActive[i]->setChecked(true);
        p.edPhoneNumber[i]->setText(QStringLiteral("600700800"));
    }
    // An answer is ready all the same. Should the file dialog open after all, the save would go on
    // and both the count of dialogs and the file's absence would show it.
    t.rig.dialogs.fileAnswers = {at("x")};
    t.form.btnSaveFileClick();
    ASSERT_EQ(t.rig.dialogs.entries().size(), 1); // no file dialog
    EXPECT_TRUE(t.rig.dialogs.texts().first().startsWith(
        QStringLiteral("W książce telefonicznej znajduje się ten sam numer")));
    EXPECT_FALSE(QFile::exists(at("x.kx1kx3")));
    // and a write to a module started afterwards is not disturbed by any step of it
    EXPECT_TRUE(t.form.exchange().pendingWrites().isEmpty());
}

TEST_F(FilesFixture, AFileThatCannotBeWrittenIsSaidSo)
{
    FormOnModule t(Build::KX, 1200);
    // Taken away after the window is made, so that the folder found again below can come only from
    // the save.
    QDir(folder).removeRecursively();
    // Two folders deep, and neither exists. The save makes the configurations folder but not the
    // folders inside it, so the writing fails and has to be reported.
    t.rig.dialogs.fileAnswers = {at("brak/folderu/konf")};
    t.form.btnSaveFileClick();
    EXPECT_TRUE(QDir(folder).exists()); // made when the save begins
    ASSERT_EQ(t.rig.dialogs.texts().size(), 1);
    EXPECT_TRUE(t.rig.dialogs.texts().first().startsWith(kSaveFailed));
    EXPECT_EQ(t.rig.dialogs.entries().constLast().kind, platform::MsgKind::Error);
}

// A configuration file saved or loaded whole has its line in the program's daily log, naming the
// file, in both builds; one the form cannot show has only the line of its refusal.
TEST_F(FilesFixture, AFileSavedOrLoadedHasItsLine)
{
    for (const Build build : {Build::XJ, Build::KX}) {
        SCOPED_TRACE(build == Build::XJ ? "XJGSMCFG" : "KX1KX3CFG");
        FormOnModule t(build, build == Build::XJ ? 103 : 1200);
        // Item 1 is 01.03, which fits the ".xjgsm103" name used below. The KX build does not ask.
        FirmwareAnswer answer(t.form.firmwareDialog(), 1);
        // Made before the save, because gained() is to cover the lines of both the save and the
        // load.
        const DailyLogOf log(build);
        const QString path = at(build == Build::XJ ? "dziennik.xjgsm103" : "dziennik.kx1kx3");
        t.rig.dialogs.fileAnswers = {path};
        t.form.btnSaveFileClick();
        ASSERT_TRUE(QFile::exists(path));
        t.rig.dialogs.fileAnswers = {path};
        t.form.btnLoadFileClick();
        EXPECT_EQ(t.rig.dialogs.texts(), QStringList{});
        const QString lines = log.gained();
        EXPECT_EQ(
            lines.count(QStringLiteral(" : Zapis konf. do pliku - Konfigurację zapisano w pliku %1.\r\n")
                            .arg(platform::quotedPath(path))),
            1)
            << lines.toStdString();
        EXPECT_EQ(
            lines.count(QStringLiteral(" : Odczyt konf. z pliku - Konfigurację wczytano z pliku %1.\r\n")
                            .arg(platform::quotedPath(path))),
            1)
            << lines.toStdString();
        // Each of the two lines has " - " once, between its title and its text, so a count of 2
        // means that no third line was written. This holds as long as the path of the program's
        // folder has no " - " in it.
        EXPECT_EQ(lines.count(QStringLiteral(" - ")), 2) << lines.toStdString();

        // Cut short: refused, its box its one line.
        QFile cut(path);
        // The file keeps its name and its first 100 bytes, so the refusal comes from its size.
        ASSERT_TRUE(cut.resize(100));
        t.rig.dialogs.fileAnswers = {path};
        t.form.btnLoadFileClick();
        ASSERT_EQ(t.rig.dialogs.texts().size(), 1);
        EXPECT_EQ(log.lines(QStringLiteral("Odczyt konf. z pliku"), t.rig.dialogs.texts().constFirst()), 1);
        // gained() still holds the line of the first load. A count of 1 thus means that the
        // refused load added no line of success.
        EXPECT_EQ(log.gained().count(QStringLiteral("Konfigurację wczytano")), 1);
        QFile::remove(path);
    }
}

TEST(GsmFirmwareDialog, ChoicesOfBothBuilds)
{
    int chosen = 0;
    // The short name is needed only while the dialog is made: the title checked below still has it
    // after it is cleared. Clearing it keeps it from the titles in later tests.
    platform::setProgramShortName(QStringLiteral("XJGSMCFG"));
    TfrmFW xj(Build::XJ, [&](int fw) { chosen = fw; });
    platform::setProgramShortName({});
    EXPECT_EQ(xj.windowTitle(), QStringLiteral("XJGSMCFG – Wybierz wersję modułu"));
    EXPECT_EQ(xj.rgFW->title(), QStringLiteral("Moduł z oprogramowaniem:"));
    EXPECT_EQ(xj.btnNext->text(), QStringLiteral("Dalej"));
    // Stops here on a wrong count, since the buttons are then reached by their index.
    ASSERT_EQ(xj.rgFW->count(), 2);
    EXPECT_EQ(xj.rgFW->button(0)->text(), QStringLiteral("01.02"));
    EXPECT_EQ(xj.rgFW->itemIndex(), 1);
    EXPECT_FALSE(xj.windowFlags() & Qt::WindowCloseButtonHint);
    xj.show();
    xj.reject(); // Escape does not close it
    EXPECT_TRUE(xj.isVisible());
    // This is the way out of the dialog: it hands the chosen version to the callback and hides the
    // window. The newer version is chosen at the start, hence 103.
    xj.btnNextClick();
    EXPECT_EQ(chosen, 103);
    EXPECT_FALSE(xj.isVisible());
    // The hidden dialog still takes a choice and reports it, so one dialog can serve many saves.
    xj.rgFW->setItemIndex(0);
    xj.btnNextClick();
    EXPECT_EQ(chosen, 102);

    // Clears the 102 left by the XJ dialog. The KX dialog has a single choice, 12.00, and after it
    // the value is 0, not a version number.
    chosen = 0;
    TfrmFW kx(Build::KX, [&](int fw) { chosen = fw; });
    ASSERT_EQ(kx.rgFW->count(), 1);
    EXPECT_EQ(kx.rgFW->button(0)->text(), QStringLiteral("12.00"));
    EXPECT_EQ(kx.rgFW->itemIndex(), 0);
    kx.btnNextClick();
    EXPECT_EQ(chosen, 0);
}

// It opens with the version chosen in the focus: a Space on it leaves the choice as it is, and Tab
// goes on to "Dalej" and back to that version.
TEST(GsmFirmwareDialog, OpensWithTheFocusOnTheChosenVersion)
{
    TfrmFW xj(Build::XJ, [](int) {});
    xj.show();
    xj.activateWindow();
    // QApplication::focusWidget() is null while no window of the program is active, and the key
    // presses below are sent to what it returns.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&xj));
    ASSERT_EQ(xj.rgFW->itemIndex(), 1);
    EXPECT_EQ(QApplication::focusWidget(), xj.rgFW->button(1)) << "01.03";
    // Space selects the radio button that has the focus. Were the focus on the first button, this
    // key would change the choice to 01.02.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    EXPECT_EQ(xj.rgFW->itemIndex(), 1);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), xj.btnNext);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), xj.rgFW->button(1));
    xj.btnNextClick();
}

TEST_F(FilesFixture, ValuesOutsideTheirControlsRangesAreRefusedNamingTheField)
{
    // The text is a piece of the message, the function the one change made to a good set of
    // records. Where the piece ends after the value and a comma, the allowed range is left
    // unchecked.
    struct Case
    {
        Build build;
        const char *says;
        std::function<void(GsmRecords &)> change;
    };
    // Values lie outside their range by a little or a lot: for 5..600 both 0 and 601 are tried.
    // Entries[2] is named as position 3, because the message counts from one, and its flags are
    // shown in hexadecimal. The KX rows use fields that its form alone lets one set.
    const Case cases[] = {
        {Build::XJ, "Interwał odczytów (SMS + NUR) [s] (0, dozwolone 5..600)",
         [](GsmRecords &r) { r.FGSMPeriod.DataInterval = 0; }},
        {Build::XJ, "Interwał odczytów (SMS + NUR) [s] (601,",
         [](GsmRecords &r) { r.FGSMPeriod.DataInterval = 601; }},
        {Build::XJ, "Wysyłanie na serwer NUR [s] (5, dozwolone 10..3600)",
         [](GsmRecords &r) { r.FGSMPeriod.RESTInterval = 5; }},
        {Build::XJ, "Rozmiar pakietu [B] (1000,", [](GsmRecords &r) { r.FGSMTCPPort.PacketSize = 1000; }},
        {Build::XJ, "Przedawnienie [ms] (5,", [](GsmRecords &r) { r.FGSMTCPPort.PacketTimeout = 5; }},
        {Build::XJ, "Port TCP odczytu danych (0,", [](GsmRecords &r) { r.FGSMTCPPort.ReadPort = 0; }},
        {Build::XJ, "Ilość prób ponowień (11,", [](GsmRecords &r) { r.FGSMPING.Tries = 11; }},
        {Build::XJ, "Interwał kontroli [s] (30,", [](GsmRecords &r) { r.FGSMPING.Interval = 30; }},
        {Build::XJ, "Tryb pracy (3, dozwolone 0..2)", [](GsmRecords &r) { r.FGSMConfig103.WorkMode = 3; }},
        {Build::XJ, "Tryb pracy sieci (7,", [](GsmRecords &r) { r.FGSMConfig103.RadioMode = 7; }},
        {Build::XJ, "Harmonogram wysyłania SMS, dnia (32,",
         [](GsmRecords &r) {
             r.FGSMHarm = {1, 32, 10, 0};
         }},
        {Build::XJ, "Harmonogram wysyłania SMS, tryb (3,", [](GsmRecords &r) { r.FGSMHarm.Mode = 3; }},
        {Build::XJ, "Serwer NTP, port (0,", [](GsmRecords &r) { r.FGSMNTP.Port = 0; }},
        {Build::XJ, "Serwer danych, port rezerwowy (0,", [](GsmRecords &r) { r.FGSMREST.Port2 = 0; }},
        {Build::XJ, "Wykonuj codzienny restart modułu (2,", [](GsmRecords &r) { r.FGSMRestart.Enabled = 2; }},
        {Build::XJ, "Książka telefoniczna, pozycja 3, uprawnienia (0x10,",
         [](GsmRecords &r) { r.FGSMPhonebook.Entries[2].Flags = 0x10; }},
        {Build::KX, "Interfejs licznika, prędkość (19200, dozwolone 1200, 2400, 4800, 9600)",
         [](GsmRecords &r) { r.FGSMConfig103.MeterBaudSpeed = 19200; }},
        {Build::KX, "Wymuś ustawienie czasu po zapisie konfiguracji (5,",
         [](GsmRecords &r) { r.FGSMNTP.SyncAfterSave = 5; }},
    };
    for (const Case &c : cases) {
        FormOnModule t(c.build, c.build == Build::XJ ? 103 : 1200);
        GsmMainForm &form = t.form;
        const int fw = 103;
        // A file as the form would save it, with one value changed.
        GsmRecords records;
        QList<TMachineState> steps;
        GsmFormMapping mapping(c.build, form.pages());
        // Records taken from the form itself are within all ranges, which makes them the good file
        // that each row starts from.
        ASSERT_TRUE(mapping.FormToConfig(records, fw, steps));
        const QString name =
            c.build == Build::XJ ? QStringLiteral("plik.xjgsm103") : QStringLiteral("plik.kx1kx3");
        writeBytes(folder + u'/' + name, encodeConfigFile(records, c.build, fw));
        t.rig.dialogs.fileAnswers = {folder + u'/' + name};
        form.btnLoadFileClick();
        // Without this the refusal below would prove little: it shows that name, size and the
        // other values are accepted, which leaves the one change as the reason.
        EXPECT_EQ(t.rig.dialogs.texts(), QStringList{}) << c.says; // the unchanged file loads

        c.change(records);
        writeBytes(folder + u'/' + name, encodeConfigFile(records, c.build, fw));
        // Set after the good file is loaded, since that load fills the name from the file. The
        // snapshot of the records is taken after it for the same reason.
        form.pages().edObjectName->setText(QStringLiteral("Bez zmian"));
        const QByteArray before = encodeConfigFile(form.exchange().records(), c.build, fw);
        t.rig.dialogs.clear();
        t.rig.dialogs.fileAnswers = {folder + u'/' + name};
        form.btnLoadFileClick();
        ASSERT_EQ(t.rig.dialogs.texts().size(), 1) << c.says;
        const QString said = t.rig.dialogs.texts().first();
        EXPECT_TRUE(said.startsWith(kLoadFailed)) << said.toStdString();
        // The text in the table is UTF-8 with Polish letters, so it is converted as such; the
        // position of the field in the message does not matter.
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        EXPECT_EQ(form.pages().edObjectName->text(), QStringLiteral("Bez zmian")) << c.says;
        EXPECT_EQ(encodeConfigFile(form.exchange().records(), c.build, fw), before) << c.says;
    }
}

TEST(GsmFirmwareDialog, AFixedDialogWithoutTitleBarButtons)
{
    platform::setProgramShortName(QStringLiteral("XJGSMCFG"));
    TfrmFW xj(Build::XJ, [](int) {});
    platform::setProgramShortName({});
    const Qt::WindowFlags flags = xj.windowFlags();
    EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
    EXPECT_TRUE(flags & Qt::WindowTitleHint);
    // One test for all five bits: the result is zero, and so false, only if none of them is set.
    EXPECT_FALSE(flags &
                 (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint |
                  Qt::WindowSystemMenuHint | Qt::WindowContextHelpButtonHint));
    EXPECT_TRUE(xj.isModal());
    xj.show();
    // Checked after show(), when the dialog has its final size. Equal limits leave the window
    // manager no other size to give it.
    EXPECT_EQ(xj.minimumSize(), xj.maximumSize()); // fixed: nothing to resize or maximise
    EXPECT_GE(xj.width(), 260);
    // Wide enough for its whole title in a title bar's bold face, with room for the bar's icon and
    // margins.
    QFont bold = xj.font();
    // Title bars often draw the title in bold, which is wider than the dialog's own font, so the
    // width is measured with the bold one.
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    EXPECT_EQ(xj.windowTitle(), QStringLiteral("XJGSMCFG – Wybierz wersję modułu"));
    // Three times the height of the font stands for the icon and margins, so the allowance grows
    // with the font instead of being a fixed number of pixels.
    EXPECT_GE(xj.width(), metrics.horizontalAdvance(xj.windowTitle()) + 3 * metrics.height());
    // The contents alone would ask for less: the width comes from the title, and a layout left to
    // its own size hint would cut it off.
    EXPECT_GT(xj.width(), xj.sizeHint().width());

    // The window manager is told: move only; border and title, no menu and no buttons.
    const std::array<quint32, 5> hints = TfrmFW::motifHints();
    // The numbers stand in the order of the _MOTIF_WM_HINTS property: flags, functions,
    // decorations. The flags have to announce the other two, or a window manager ignores them.
    EXPECT_EQ(hints[0], 0x3u);        // functions and decorations given
    EXPECT_EQ(hints[1], 0x4u);        // MWM_FUNC_MOVE alone: no close, minimise, maximise or resize
    EXPECT_EQ(hints[2], 0x2u | 0x8u); // MWM_DECOR_BORDER | MWM_DECOR_TITLE
    xj.btnNextClick();
}
