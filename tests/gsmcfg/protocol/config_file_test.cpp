// Configuration-file names: the extension chooses the layout, a name without one gets it. Saving a
// configuration under a name. The files that keep the values of a stopped write.
#include "gsmcfg/protocol/config_file.h"
#include "gsmcfg/protocol/kept_write.h"
#include "platform/dialogs.h"
#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <gtest/gtest.h>

#include <deque>

#include <sys/stat.h>

using namespace gsm;

TEST(GsmConfigFileNames, TheExtensionChoosesTheLayout)
{
    struct Case
    {
        Build build;
        const char *name;
        int fw;
    };
    const Case cases[] = {
        {Build::XJ, "/k/a.xjgsm", 102},  {Build::XJ, "/k/a.xjgsm103", 103}, {Build::XJ, "/k/a.XJGSM", 103},
        {Build::XJ, "/k/a", 103},        {Build::XJ, "/k.xjgsm/a", 103},    {Build::XJ, "/k/a.b.xjgsm", 102},
        {Build::KX, "/k/a.kx1kx3", 102}, {Build::KX, "/k/a.xjgsm", 103},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fwVersionOfFileName(c.build, QString::fromLatin1(c.name)), c.fw) << c.name;

    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k/a"), Build::XJ, 102), QStringLiteral("/k/a.xjgsm"));
    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k/a"), Build::XJ, 103), QStringLiteral("/k/a.xjgsm103"));
    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k/a"), Build::KX, 102), QStringLiteral("/k/a.kx1kx3"));
    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k/a.txt"), Build::XJ, 102), QStringLiteral("/k/a.txt"));
    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k.d/a"), Build::XJ, 102), QStringLiteral("/k.d/a.xjgsm"));
}

// Saving a configuration under a name asks before replacing a regular file of the name the file will
// have, and says what became of the save; what no file can replace is said at once, never asked about.
TEST(GsmConfigFileSaveAs, AskedOnlyAboutARegularFileAndTellsWhatBecameOfTheSave)
{
    const QString title = QStringLiteral("Konfigurator modułów QV-1/JQ-3/GSM");
    const QString folder = configFolder();
    const QString old = folder + QStringLiteral("/stary.xjgsm");
    const QString fifo = folder + QStringLiteral("/potok.xjgsm");
    QFile file(old);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("zostaje");
    file.close();
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString fifoSaid =
        platform::quotedPath(fifo) +
        QStringLiteral(": to jest potok (FIFO), nie zwykły plik; pozostawiono go bez zmian");
    const struct
    {
        QString chosen;
        std::deque<int> answers; // to the overwrite question
        QString written;
        QString why;
        QStringList said;
    } rows[] = {
        {folder + QStringLiteral("/stary"),
         {platform::mrNo},
         {},
         QStringLiteral("nie zgodzono się nadpisać pliku %1").arg(platform::quotedPath(old)),
         {QStringLiteral("Plik „%1” już istnieje. Czy go nadpisać?").arg(old)}},
        {folder + QStringLiteral("/potok"),
         {},
         {},
         fifoSaid,
         {QStringLiteral("Nie można zapisać pliku z konfiguracją!\n") + fifoSaid + u'.'}},
        {folder + QStringLiteral("/stary"),
         {platform::mrYes},
         old,
         {},
         {QStringLiteral("Plik „%1” już istnieje. Czy go nadpisać?").arg(old)}},
    };
    const GsmRecords records;
    for (const auto &row : rows) {
        SCOPED_TRACE(row.chosen.toStdString());
        platform::DialogRecorder dialogs;
        dialogs.fileAnswers = {row.chosen};
        dialogs.messageAnswers = row.answers;
        const platform::SavedAs saved = saveConfigFileAs(records, Build::XJ, 102, title);
        EXPECT_EQ(saved.path, row.written);
        EXPECT_EQ(saved.why, row.why);
        EXPECT_EQ(dialogs.texts(), row.said);
        EXPECT_EQ(dialogs.entries().constLast().caption, title);
    }
    EXPECT_EQ(QFileInfo(old).size(), configFileSize(Build::XJ, 102));
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    QDir(folder).removeRecursively();
}

// The values of a stopped write: a configuration file of the module's layout, then its version and
// serial-number records; the size tells the layout, the version the program it belongs to.
TEST(GsmKeptWrite, TheFileOfEachLayoutAndWhatIsRefused)
{
    struct Case
    {
        Build build;
        int fw;
        int size;
    };
    const Case cases[] = {
        {Build::XJ, 102, 788 + 48}, {Build::XJ, 103, 789 + 48}, {Build::KX, 1200, 794 + 48}};
    for (const Case &c : cases) {
        GsmRecords r;
        r.FGSMVersion.Major = static_cast<quint8>(c.fw / 100);
        r.FGSMVersion.Minor = static_cast<quint8>(c.fw % 100);
        setFieldText(r.FGSMVersion.ModuleName, QStringLiteral("JQ-3/GSM"));
        setFieldText(r.FGSMSerial.SerialNo, QStringLiteral("26031601"));
        setFieldText(r.FGSMConfig.PIN, QStringLiteral("1234"));
        setFieldText(r.FGSMConfig103.PIN, QStringLiteral("1234"));
        setFieldText(r.FGSMAPN.APNPass, QStringLiteral("tajne"));
        r.FGSMRestart = {1, 4, 30};
        const QByteArray bytes = encodeKeptWrite(KeptWrite{r, c.fw}, c.build);
        ASSERT_EQ(bytes.size(), c.size) << c.fw;
        EXPECT_EQ(keptWriteFileSize(c.build, c.fw), c.size);
        EXPECT_EQ(bytes.left(c.size - 48), encodeConfigFile(r, c.build, c.fw));
        QString why;
        const std::optional<KeptWrite> back = decodeKeptWrite(bytes, c.build, &why);
        ASSERT_TRUE(back) << why.toStdString();
        EXPECT_EQ(back->fwVersion, c.fw);
        EXPECT_EQ(encodeKeptWrite(*back, c.build), bytes);
        EXPECT_TRUE(sameModule(back->records, r));
        EXPECT_EQ(moduleName(back->records), QStringLiteral("JQ-3/GSM nr 26031601"));

        // The other program does not take it: its sizes differ.
        const Build other = c.build == Build::XJ ? Build::KX : Build::XJ;
        EXPECT_FALSE(decodeKeptWrite(bytes, other, &why));
        EXPECT_TRUE(why.startsWith(QStringLiteral("plik ma %1 B").arg(c.size))) << why.toStdString();
    }

    // A version of the other family, or of a firmware whose layout is not the file's, is refused.
    GsmRecords r;
    r.FGSMVersion.Major = 12;
    QString why;
    EXPECT_FALSE(decodeKeptWrite(encodeKeptWrite(KeptWrite{r, 103}, Build::XJ), Build::XJ, &why));
    EXPECT_EQ(why,
              QStringLiteral("plik nie zawiera wartości zapisu do modułu obsługiwanego przez ten program"));
    r.FGSMVersion.Major = 1;
    r.FGSMVersion.Minor = 2;
    EXPECT_FALSE(decodeKeptWrite(encodeKeptWrite(KeptWrite{r, 103}, Build::XJ), Build::XJ, &why));
    r.FGSMVersion.Minor = 3;
    EXPECT_TRUE(decodeKeptWrite(encodeKeptWrite(KeptWrite{r, 103}, Build::XJ), Build::XJ, &why));

    // One file per program and module.
    const QString folder = keptWriteFolder() + u'/';
    TGSMSerial serial;
    setFieldText(serial.SerialNo, QStringLiteral("26031601"));
    EXPECT_EQ(keptWritePath(Build::XJ, serial), folder + QStringLiteral("XJGSMCFG-26031601.zapis"));
    EXPECT_EQ(keptWritePath(Build::KX, serial), folder + QStringLiteral("KX1KX3CFG-26031601.zapis"));
}

// A serial number names its file, every byte of the field: no two numbers share a name, no path
// separator or dot comes from the module, and a module without a number is named so. The name an
// earlier version gave is known, to take its files.
TEST(GsmKeptWrite, EachSerialNumberHasAFileOfItsOwn)
{
    struct Case
    {
        QByteArray field; // the bytes of the field, zero bytes after them
        const char *file;
        const char *earlier;
        QString shown; // as a message names the module
    };
    const QString noNumber = QStringLiteral("JQ-3 bez numeru seryjnego");
    const Case cases[] = {
        {"26031601", "26031601", "26031601", QStringLiteral("JQ-3 nr 26031601")},
        {"/", "%2F", "x2f", QStringLiteral("JQ-3 nr /")},
        {"x2f", "x2f", "x2f", QStringLiteral("JQ-3 nr x2f")},
        {"%", "%25", "x25", QStringLiteral("JQ-3 nr %")},
        {"%2F", "%252F", "x253246", QStringLiteral("JQ-3 nr %2F")},
        {".", "%2E", "x2e", QStringLiteral("JQ-3 nr .")},
        {"..", "%2E%2E", "x2e2e", QStringLiteral("JQ-3 nr ..")},
        {"../a", "%2E%2E%2Fa", "x2e2e2f61", QStringLiteral("JQ-3 nr ../a")},
        {"12", "12", "12", QStringLiteral("JQ-3 nr 12")},
        {QByteArray("12\0ab", 5), "12%00ab", "12",
         QStringLiteral("JQ-3 nr \u201e12\u201d (bajty pola: 31 32 00 61 62 00 00 00 00)")},
        {QByteArray("\0\0\0\0\0\0\0\0x", 9), "%00%00%00%00%00%00%00%00x", "bez-numeru",
         QStringLiteral("JQ-3 nr \u201e\u201d (bajty pola: 00 00 00 00 00 00 00 00 78)")},
        {" 12", "%2012", "12",
         QStringLiteral("JQ-3 nr \u201e 12\u201d (bajty pola: 20 31 32 00 00 00 00 00 00)")},
        {"\xBF\xF3\xB3w", "%BF%F3%B3w", "xbff3b377", QStringLiteral("JQ-3 nr żółw")},
        {"123456789", "123456789", "123456789", QStringLiteral("JQ-3 nr 123456789")},
        {"", "bez-numeru", "bez-numeru", noNumber},
        {"   ", "bez-numeru", "bez-numeru", noNumber},
    };
    GsmRecords empty;
    setFieldText(empty.FGSMVersion.ModuleName, QStringLiteral("JQ-3"));
    QHash<QString, QByteArray> owners;
    const QString folder = keptWriteFolder() + QStringLiteral("/XJGSMCFG-");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        GsmRecords r = empty;
        setFieldBytes(r.FGSMSerial.SerialNo, c.field);
        const QString path = keptWritePath(Build::XJ, r.FGSMSerial);
        EXPECT_EQ(path, folder + QString::fromLatin1(c.file) + QStringLiteral(".zapis"));
        EXPECT_EQ(earlierKeptWritePath(Build::XJ, r.FGSMSerial),
                  folder + QString::fromLatin1(c.earlier) + QStringLiteral(".zapis"));
        EXPECT_EQ(moduleName(r), c.shown);
        // Only the modules that cannot be told apart share a file, and are taken for one another.
        const bool told = hasSerial(r.FGSMSerial);
        EXPECT_EQ(told, c.shown != noNumber);
        EXPECT_EQ(sameModule(r, empty), !told);
        if (told) {
            EXPECT_FALSE(owners.contains(path)) << owners.value(path).toHex().constData();
        }
        owners.insert(path, r.FGSMSerial.SerialNo);
    }
    // Compared whole: a number followed by more bytes after a zero byte is another number.
    GsmRecords a = empty;
    GsmRecords b = empty;
    setFieldBytes(a.FGSMSerial.SerialNo, "12");
    setFieldBytes(b.FGSMSerial.SerialNo, QByteArray("12\0ab", 5));
    EXPECT_FALSE(sameModule(a, b));
    EXPECT_TRUE(sameModule(a, a));
    setFieldText(b.FGSMVersion.ModuleName, QStringLiteral("QV-1"));
    b.FGSMSerial = a.FGSMSerial;
    EXPECT_FALSE(sameModule(a, b));
}
