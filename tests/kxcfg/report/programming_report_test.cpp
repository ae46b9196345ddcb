// The programming report: its template by device, its variables, its lines, its file.
#include "tests/kxcfg/support/module_fixture.h"
#include "tests/kxcfg/support/schedule_samples.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/report/pdf_unicode_maps.h"
#include "kxcfg/report/programming_report.h"
#include "kxcfg/report/report_values.h"
#include "kxcfg/ui/block_codecs.h"

#include "platform/base_folder.h"
#include "platform/message_text.h"
#include "platform/time_source.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>

using namespace kxcfg;
using namespace kxtest;

namespace {

DeviceInfo deviceOf(int firmware)
{
    DeviceInfo d;
    d.Firmware = firmware;
    d.kind = deviceKindOf(firmware);
    d.IsKXms = d.kind == DeviceKind::ROru;
    d.IsKX13 = d.kind == DeviceKind::VA1ZO3;
    d.IsKXqm = d.kind == DeviceKind::KXqm;
    return d;
}

// The report's text: its lines as "label value".
QStringList textOf(const ReportLayout &layout)
{
    QStringList out;
    for (const ReportLine &l : layout.lines)
        out << (l.value.isEmpty() ? l.label : l.label + QLatin1Char(' ') + l.value);
    return out;
}

// The report values a write of the window's module notes.
void encodeForWrite(TfrmGPRS1 &f)
{
    for (const auto &[index, value] : f.device().params.toStdMap())
        f.Params().set(index, value);
    for (const int block : f.codecs().blocksToWrite())
        f.codecs().encodeBlock(block);
    f.Params().set(318, QStringLiteral("001234"));
}

TEST(ProgrammingReport, TheTemplateAndFolderOfEachDevice)
{
    const struct
    {
        int firmware;
        const char *templ;
        const char *folder;
    } rows[] = {
        {103, "KXms.fr3", "KXms"},   {104, "KXms104.fr3", "KXms"}, {305, "KXms104.fr3", "KXms"},
        {1000, "KXx.fr3", "KX1KX3"}, {1101, "KXx.fr3", "KX1KX3"},  {2100, "KXx.fr3", "KXqm"},
        {500, "KXx.fr3", nullptr},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.firmware);
        const DeviceInfo d = deviceOf(row.firmware);
        EXPECT_EQ(reportTemplateName(d), QLatin1String(row.templ));
        if (row.folder)
            EXPECT_EQ(reportFolder(d), platform::besideProgram(QLatin1String(row.folder)));
        else
            EXPECT_FALSE(reportFolder(d).has_value());
    }
    EXPECT_EQ(reportFileName(QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)), QStringLiteral("001234")),
              QStringLiteral("20210305140709_001234.pdf"));
    EXPECT_EQ(reportFileName(QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)), QStringLiteral("12 34")),
              QStringLiteral("20210305140709_12 34.pdf"));
    // Further copies of a second: numbered, in two digits, so that they follow the first by name.
    EXPECT_EQ(reportFileName(QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)), QStringLiteral("001234"), 2),
              QStringLiteral("20210305140709_001234_02.pdf"));
    EXPECT_EQ(reportFileName(QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)), QStringLiteral("001234"),
                             MaxReportCopies),
              QStringLiteral("20210305140709_001234_99.pdf"));
    QStringList names;
    for (int copy = 1; copy <= MaxReportCopies; ++copy)
        names << reportFileName(QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9)), QStringLiteral("001234"),
                                copy);
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(sorted, names);
}

// The lines of a text in a column: broken between words, a word longer than the line where it
// must, at each line break of the text. In a font of one width, the column's width in characters.
TEST(ReportTextLines, BreakBetweenWords)
{
    QFont mono(QStringLiteral("DejaVu Sans Mono"));
    mono.setPixelSize(10);
    const QFontMetricsF metrics(mono);
    const QString acute = QStringLiteral("e\u0301");
    const struct
    {
        QString text;
        int columns;
        QStringList lines;
    } rows[] = {
        {QStringLiteral("aaaa bbbb cccc"), 9, {QStringLiteral("aaaa bbbb"), QStringLiteral("cccc")}},
        {QStringLiteral("aaaa bbbb cccc"), 14, {QStringLiteral("aaaa bbbb cccc")}},
        {QStringLiteral("aaaa bbbb cccc"),
         8,
         {QStringLiteral("aaaa"), QStringLiteral("bbbb"), QStringLiteral("cccc")}},
        {QString(), 5, {QString()}},
        // The line of the report that broke a word.
        {QStringLiteral("8N1, 19200 [Baud], nieaktywny w CSD"),
         30,
         {QStringLiteral("8N1, 19200 [Baud], nieaktywny"), QStringLiteral("w CSD")}},
        {QStringLiteral("8N1, 19200 [Baud], nieaktywny w CSD"),
         33,
         {QStringLiteral("8N1, 19200 [Baud], nieaktywny w"), QStringLiteral("CSD")}},
        // No break inside a word at a hyphen, a slash or a dot.
        {QStringLiteral("ab RS-485 a/b x.y"),
         6,
         {QStringLiteral("ab"), QStringLiteral("RS-485"), QStringLiteral("a/b"), QStringLiteral("x.y")}},
        // A word longer than the line: as much as fits on each line; the next word goes on with it.
        {QStringLiteral("ab abcdefghij cd"),
         4,
         {QStringLiteral("ab"), QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij"),
          QStringLiteral("cd")}},
        {QStringLiteral("abcdefghij k"),
         4,
         {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij k")}},
        {QStringLiteral("żółć"),
         1,
         {QStringLiteral("ż"), QStringLiteral("ó"), QStringLiteral("ł"), QStringLiteral("ć")}},
        {acute + acute + acute, 2, {acute + acute, acute}},
        // Blanks where a line breaks go; those inside a line and at the text's start stay.
        {QStringLiteral("ab   cd"), 4, {QStringLiteral("ab"), QStringLiteral("cd")}},
        {QStringLiteral("a  b"), 4, {QStringLiteral("a  b")}},
        {QStringLiteral("  ab cd"), 5, {QStringLiteral("  ab"), QStringLiteral("cd")}},
        {QStringLiteral("ab \t"), 5, {QStringLiteral("ab")}},
        // Each line of the text begins a line.
        {QStringLiteral("ab\ncd ef\r\n\ngh"),
         9,
         {QStringLiteral("ab"), QStringLiteral("cd ef"), QString(), QStringLiteral("gh")}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        EXPECT_EQ(reportTextLines(mono, metrics.horizontalAdvance(QString(row.columns, u'x')), row.text),
                  row.lines);
    }
}

// Every text the report prints keeps its words whole, whatever its length: a port of a KXqm at
// 19200 with CSD off, and every value of every template a long sentence.
TEST(ReportTextLines, EveryTextOfTheReportKeepsItsWords)
{
    ReportValues params;
    const QString port2 = QStringLiteral("Port TCP: 0002, aktywne, 8N1, 19200 [Baud], nieaktywny w CSD");
    params.set(328, port2);
    const QList<QStringList> kxqm = reportPrintedTexts(reportLayout(QStringLiteral("KXx.fr3"), params));
    const auto printed = std::find_if(kxqm.begin(), kxqm.end(),
                                      [&](const QStringList &lines) { return lines.join(u' ') == port2; });
    ASSERT_NE(printed, kxqm.end());
    // Broken between words (a part of a word would not join back to the text).
    EXPECT_GT(printed->size(), 1);

    QString sentence;
    for (int i = 0; i < 12; ++i)
        sentence += QStringLiteral("słowo%1 dłuższe-słowo ").arg(i);
    sentence = sentence.trimmed();
    for (int n = ReportValues::First; n <= ReportValues::Last; ++n)
        params.set(n, sentence);
    for (const char *templ : {"KXms.fr3", "KXms104.fr3", "KXx.fr3"}) {
        SCOPED_TRACE(templ);
        const ReportLayout layout = reportLayout(QLatin1String(templ), params);
        QStringList texts;
        for (const ReportLine &line : layout.lines) {
            texts << line.label;
            if (line.kind == ReportLine::Kind::Row)
                texts << line.value;
        }
        const QList<QStringList> lines = reportPrintedTexts(layout);
        ASSERT_EQ(lines.size(), texts.size());
        for (qsizetype i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(lines[i].join(u' '), texts[i]);
            const QStringList words = texts[i].split(u' ');
            for (const QString &line : lines[i])
                for (const QString &word : line.split(u' '))
                    EXPECT_TRUE(words.contains(word))
                        << word.toStdString() << " in " << texts[i].toStdString();
        }
    }
}

TEST(ProgrammingReport, VariablesAreAnsweredByNumberAndSecretsMasked)
{
    ReportValues params;
    params.set(318, QStringLiteral("001234"));
    params.set(305, QStringLiteral("1234"));
    params.set(308, QStringLiteral("haslo"));
    params.set(333, QStringLiteral("zdalne"));
    params.set(354, QStringLiteral("ftp1"));
    params.set(431, QStringLiteral("ftp8"));
    params.set(432, QStringLiteral("plik"));
    params.set(355, QStringLiteral("12345678"));
    const std::pair<const char *, std::optional<QString>> rows[] = {
        {"318", QStringLiteral("001234")},
        {"106", QStringLiteral("Programowanie zakończono poprawnie.")},
        {"150", QStringLiteral("RAPORT Z KONFIGURACJI URZĄDZENIA")},
        {"501", std::nullopt},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"400", QString()},
        {"305", QStringLiteral("********")},
        {"308", QStringLiteral("********")},
        {"333", QStringLiteral("********")},
        {"354", QStringLiteral("********")},
        {"431", QStringLiteral("********")},
        {"432", QStringLiteral("plik")},
        {"355", QStringLiteral("12345678")},
    };
    for (const auto &[name, value] : rows)
        EXPECT_EQ(ReportGetValue(QLatin1String(name), params), value) << name;
    // An empty secret stays empty; every FTP password is a secret.
    EXPECT_EQ(ReportGetValue(QStringLiteral("365"), params), QString());
    for (int n = 0; n < 8; ++n)
        EXPECT_TRUE(isSecretReportValue(354 + 11 * n)) << n;
    EXPECT_FALSE(isSecretReportValue(306));
}

using ProgrammingReportWindow = WindowTest;

// The report of a write on 5 March 2021 at 14:07:09: a module (number 1234) read, and the report
// values its write notes.
class ReportOfAWrite : public WindowTest
{
protected:
    platform::VirtualTime vt{QDateTime(QDate(2021, 3, 5), QTime(14, 7, 9))};

    TfrmGPRS1 &written(int firmware)
    {
        TfrmGPRS1 &f = moduleWindow(firmware, 1234);
        readSampleModule(f, firmware);
        encodeForWrite(f);
        return f;
    }
    // The device's folder beside the program, not there.
    static QString removedFolder(const QString &name)
    {
        const QString folder = platform::besideProgram(name);
        QDir(folder).removeRecursively();
        return folder;
    }
};

TEST_F(ProgrammingReportWindow, EachTemplateShowsItsDevicesValues)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    encodeForWrite(f);
    const QStringList roru = textOf(reportLayout(QStringLiteral("KXms104.fr3"), f.Params()));
    EXPECT_EQ(roru.first(), QStringLiteral("RAPORT Z KONFIGURACJI URZĄDZENIA"));
    for (const char *line :
         {"Numer urządzenia: 001234", "Typ urządzenia: ROr-u", "Nazwa APN: internet.test",
          "PIN karty SIM: ********", "Hasło APN: ********", "Konfiguracja 8", "Nr licznika: 12345678",
          "Hasło FTP: ********", "Nazwa pliku: odczyt4", "Interfejs: CLO"})
        EXPECT_TRUE(roru.contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(roru.filter(QStringLiteral("Codzienny restart 1/2:")).size() == 1);
    // No secret in the clear.
    const QString all = roru.join(QLatin1Char('\n'));
    for (const char *secret : {"tajne", "PIN karty SIM: 1234", "Hasło APN: gprs"})
        EXPECT_FALSE(all.contains(QLatin1String(secret))) << secret;

    const QStringList older = textOf(reportLayout(QStringLiteral("KXms.fr3"), f.Params()));
    EXPECT_TRUE(older.filter(QStringLiteral("Konfiguracja 1")).isEmpty());
    EXPECT_TRUE(older.filter(QStringLiteral("IMEI")).isEmpty());
    EXPECT_EQ(older.filter(QStringLiteral("CLO:")).size(), 1);

    TfrmGPRS1 &q = moduleWindow(2100, 123456);
    readSampleModule(q, 2100);
    q.Params().clear();
    encodeForWrite(q);
    const QStringList kxqm = textOf(reportLayout(reportTemplateName(q.device()), q.Params()));
    EXPECT_TRUE(kxqm.filter(QStringLiteral("Interfejs do YUT:")).size() == 1);
    EXPECT_TRUE(kxqm.filter(QStringLiteral("CLO")).isEmpty());
    EXPECT_TRUE(kxqm.filter(QStringLiteral("Harmonogram")).isEmpty());
    EXPECT_TRUE(kxqm.contains(QStringLiteral("Typ urządzenia: KXqm")));
    EXPECT_EQ(reportPageCount(reportLayout(QStringLiteral("KXx.fr3"), q.Params())), 1);
    EXPECT_GT(reportPageCount(reportLayout(QStringLiteral("KXms104.fr3"), f.Params())), 1);
}

TEST_F(ReportOfAWrite, TheReportIsAPdfInTheDevicesFolder)
{
    TfrmGPRS1 &f = written(104);
    const QString folder = removedFolder(QStringLiteral("KXms"));

    // Not wanted: the folder is made all the same, and nothing is written into it.
    QString error;
    EXPECT_FALSE(makeProgrammingReport(f.device(), f.Params(), false, &error).has_value());
    EXPECT_TRUE(error.isEmpty());
    EXPECT_TRUE(QDir(folder).exists());
    EXPECT_TRUE(QDir(folder).isEmpty());

    const std::optional<QString> path = makeProgrammingReport(f.device(), f.Params(), true, &error);
    ASSERT_TRUE(path.has_value()) << error.toStdString();
    EXPECT_EQ(*path, QDir(folder).filePath(QStringLiteral("20210305140709_001234.pdf")));
    QFile pdf(*path);
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_TRUE(bytes.startsWith("%PDF-"));
    EXPECT_TRUE(bytes.contains("Mervane"));
    EXPECT_TRUE(bytes.contains("FontFile2")); // the fonts go with the document
    pdf.close();

    // A report that cannot be written says so; nothing is made for a device of no kind.
    QDir(folder).removeRecursively();
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(makeProgrammingReport(f.device(), f.Params(), true, &error).has_value());
    EXPECT_EQ(error, QStringLiteral("%1: %2 nie jest folderem, to jest zwykły plik.")
                         .arg(platform::quotedPath(
                                  QDir(folder).filePath(QStringLiteral("20210305140709_001234.pdf"))),
                              platform::quotedPath(folder)));
    QFile::remove(folder);
    EXPECT_FALSE(makeProgrammingReport(deviceOf(500), f.Params(), true, &error).has_value());
    EXPECT_TRUE(error.isEmpty());
}

// A report never replaces what holds its name: a file put there, a link to a file elsewhere, a
// link that leads nowhere, a FIFO, a report of the same second; it takes the next free copy and
// leaves each as it was. With every name of its second taken it is said and nothing is written.
TEST_F(ReportOfAWrite, AReportTakesAFreeNameAndReplacesNothing)
{
    TfrmGPRS1 &f = written(2100);
    const QString folder = removedFolder(QStringLiteral("KXqm"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const auto at = [&](int copy) {
        return QDir(folder).filePath(reportFileName(platform::now(), QStringLiteral("001234"), copy));
    };
    const auto put = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    const auto bytesOf = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("cel.pdf"));
    put(at(1), "MARKER");
    put(target, "CEL");
    ASSERT_TRUE(QFile::link(target, at(2)));
    ASSERT_TRUE(QFile::link(elsewhere.filePath(QStringLiteral("nigdzie")), at(3)));
    ASSERT_EQ(::mkfifo(QFile::encodeName(at(4)).constData(), 0600), 0);

    QString error;
    EXPECT_EQ(makeProgrammingReport(f.device(), f.Params(), true, &error), at(5)) << error.toStdString();
    EXPECT_TRUE(bytesOf(at(5)).startsWith("%PDF-"));
    // The same second again.
    EXPECT_EQ(makeProgrammingReport(f.device(), f.Params(), true, &error), at(6)) << error.toStdString();
    EXPECT_TRUE(bytesOf(at(6)).startsWith("%PDF-"));
    EXPECT_EQ(bytesOf(at(1)), QByteArray("MARKER"));
    EXPECT_EQ(QFileInfo(at(2)).symLinkTarget(), target);
    EXPECT_EQ(bytesOf(target), QByteArray("CEL"));
    EXPECT_TRUE(QFileInfo(at(3)).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("nigdzie"))));
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("cel.pdf")});

    for (int copy = 7; copy <= MaxReportCopies; ++copy)
        put(at(copy), "MARKER");
    const QStringList before =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    EXPECT_FALSE(makeProgrammingReport(f.device(), f.Params(), true, &error).has_value());
    EXPECT_EQ(error, QStringLiteral("%1: wszystkie nazwy od tej do %2 są już zajęte.")
                         .arg(platform::quotedPath(at(1)),
                              platform::quotedPath(QStringLiteral("20210305140709_001234_99.pdf"))));
    EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              before);
    EXPECT_EQ(bytesOf(at(MaxReportCopies)), QByteArray("MARKER"));
    QDir(folder).removeRecursively();
}

// The device's folder is the program's own: a link in its place, to a folder too, is never written
// through, whether a report is wanted or not, and is named with where it leads.
TEST_F(ReportOfAWrite, AReportIsNeverWrittenThroughALinkInTheFoldersPlace)
{
    TfrmGPRS1 &f = written(104);
    const QString folder = removedFolder(QStringLiteral("KXms"));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));

    QString error;
    for (const bool wanted : {false, true})
        EXPECT_FALSE(makeProgrammingReport(f.device(), f.Params(), wanted, &error).has_value());
    EXPECT_EQ(error, QStringLiteral(
                         "%1: to jest dowiązanie symboliczne do %2, nie folder; pozostawiono go bez zmian.")
                         .arg(platform::quotedPath(folder), platform::quotedPath(elsewhere.path())));
    EXPECT_TRUE(QDir(elsewhere.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                    .isEmpty());
    EXPECT_TRUE(QFileInfo(folder).isSymLink());
    QFile::remove(folder);
}

// A base folder where the device's folder cannot be made (a folder of the system, for every user
// alike): the report names the folder that refuses it, as the writers of files do.
TEST_F(ReportOfAWrite, AFolderThatCannotBeMadeNamesTheFolderThatRefusesIt)
{
    TfrmGPRS1 &f = written(2100);
    const QByteArray home = qgetenv("KXSUITE_HOME");
    const struct
    {
        const char *base;
        const char *said;
    } rows[] = {
        {"/proc", "„/proc/KXqm”: w folderze „/proc” nie można utworzyć folderu."},
        {"/sys", "„/sys/KXqm”: w folderze „/sys” nie można utworzyć folderu (brak uprawnień)."},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.base);
        qputenv("KXSUITE_HOME", row.base);
        QString error;
        EXPECT_FALSE(makeProgrammingReport(f.device(), f.Params(), true, &error).has_value());
        EXPECT_EQ(error, QString::fromUtf8(row.said));
    }
    qputenv("KXSUITE_HOME", home);
}

// The report's text layer as a PDF viewer reads it (poppler's pdftotext): what searching and
// copying the report give.
QString pdfText(const QByteArray &pdf)
{
    const QString tool = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (tool.isEmpty()) {
        ADD_FAILURE() << "pdftotext (poppler-utils) is missing: scripts/setup installs it";
        return {};
    }
    QProcess reader;
    reader.start(tool,
                 {QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-"), QStringLiteral("-")});
    if (!reader.waitForStarted(30000))
        return {};
    reader.write(pdf);
    reader.closeWriteChannel();
    EXPECT_TRUE(reader.waitForFinished(60000));
    EXPECT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    return QString::fromUtf8(reader.readAllStandardOutput());
}

// The characters the fonts' character maps (ToUnicode) give their glyphs, one entry a line as
// "<lo> <hi> <dst>", "<lo> <hi> [<dst> ...]" or "<src> <dst>": the destinations, which are what a
// viewer searches and copies (a viewer may take a tab for a blank; the map says what it is).
QList<uint> mappedCharacters(const QByteArray &pdf)
{
    static const QRegularExpression hex(QStringLiteral("<([0-9A-Fa-f]+)>"));
    QList<uint> out;
    int sourcesPerLine = 0;
    for (const QByteArray &line : pdf.split('\n')) {
        if (line.endsWith("beginbfrange") || line.endsWith("beginbfchar")) {
            sourcesPerLine = line.endsWith("beginbfrange") ? 2 : 1;
            continue;
        }
        if (line.startsWith("endbf")) {
            sourcesPerLine = 0;
            continue;
        }
        if (sourcesPerLine == 0)
            continue;
        int n = 0;
        for (const QRegularExpressionMatch &m : hex.globalMatch(QString::fromLatin1(line))) {
            if (n++ >= sourcesPerLine)
                out << m.captured(1).toUInt(nullptr, 16);
        }
    }
    return out;
}

// Every report's text searches and copies as it reads: its spaces are spaces (not tabs), its
// words their letters (no ligature of "fi" as one character).
TEST_F(ProgrammingReportWindow, TheReportsTextSearchesAndCopiesAsItReads)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    encodeForWrite(f);
    for (const char *templ : {"KXms.fr3", "KXms104.fr3", "KXx.fr3"}) {
        SCOPED_TRACE(templ);
        const QByteArray pdf = renderReportPdf(reportLayout(QLatin1String(templ), f.Params()));
        const QString text = pdfText(pdf);
        for (const char *words : {"Nazwa APN:", "Numer urządzenia:", "internet.test", "Wykonano dnia:"})
            EXPECT_TRUE(text.contains(QString::fromUtf8(words))) << words << "\n" << text.toStdString();
        EXPECT_FALSE(text.contains(QLatin1Char('\t')));
        EXPECT_FALSE(text.contains(QRegularExpression(QStringLiteral("[\\x{FB00}-\\x{FB4F}]"))))
            << text.toStdString();

        const QList<uint> mapped = mappedCharacters(pdf);
        ASSERT_FALSE(mapped.isEmpty());
        EXPECT_TRUE(mapped.contains(uint(' ')));
        for (const uint c : mapped) {
            // The glyph of no character (0) is never drawn.
            if (c == 0)
                continue;
            EXPECT_GE(c, 0x20u) << std::hex << c;
            EXPECT_FALSE(c >= 0xFB00 && c <= 0xFB4F) << std::hex << c;
        }
    }
    // The headings of the schedule entries hold "fi" ("Konfiguracja 1").
    const QString schedule =
        pdfText(renderReportPdf(reportLayout(QStringLiteral("KXms104.fr3"), f.Params())));
    EXPECT_TRUE(schedule.contains(QStringLiteral("Konfiguracja 8"))) << schedule.toStdString();
}

// Only the destinations of the character maps the cross-reference table lists are mended, each
// in its place: a glyph numbered 9 keeps its number, and the bytes of any other object stay.
TEST(PdfUnicodeMaps, OnlyTheTabsOfTheMapsBecomeSpaces)
{
    const QByteArray map = "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n/CMapType 2 def\n"
                           "3 beginbfrange\n<0000> <0000> <0000>\n<0009> <0009> <0041>\n"
                           "<0001> <0003> [<004E> <0009> <0061> ]\n<0004> <0004> <0009>\nendbfrange\n"
                           "1 beginbfchar\n<0005> <0009>\nendbfchar\nendcmap\n";
    // A font's data that happens to read like a map.
    const QByteArray data = "begincmap /CMapType 2 beginbfrange <0004> <0004> <0009> endbfrange";
    QByteArray pdf = "%PDF-1.4\n";
    const qsizetype first = pdf.size();
    pdf += "1 0 obj\n<< /Length " + QByteArray::number(map.size()) + " >>\nstream\n" + map +
           "\nendstream\nendobj\n";
    const qsizetype second = pdf.size();
    pdf += "2 0 obj\n<< /Length 3 0 R >>\nstream\n" + data + "\nendstream\nendobj\n";
    const qsizetype table = pdf.size();
    pdf += "xref\n0 3\n0000000000 65535 f \n" + QByteArray::number(first).rightJustified(10, '0') +
           " 00000 n \n" + QByteArray::number(second).rightJustified(10, '0') + " 00000 n \n" +
           "trailer\n<< /Size 3 >>\nstartxref\n" + QByteArray::number(table) + "\n%%EOF\n";
    const QByteArray before = pdf;

    EXPECT_EQ(mendSpaceGlyphs(pdf), 3);
    EXPECT_EQ(pdf.size(), before.size());
    QByteArray expected = before;
    expected.replace("[<004E> <0009> <0061> ]", "[<004E> <0020> <0061> ]")
        .replace("<0004> <0004> <0009>\nendbfrange\n1", "<0004> <0004> <0020>\nendbfrange\n1")
        .replace("<0005> <0009>", "<0005> <0020>");
    EXPECT_EQ(pdf, expected);
    // Mended once, nothing is left to mend; a document without its table is left as it is.
    EXPECT_EQ(mendSpaceGlyphs(pdf), 0);
    QByteArray broken = before.left(table);
    EXPECT_EQ(mendSpaceGlyphs(broken), 0);
    EXPECT_EQ(broken, before.left(table));
}

TEST_F(ProgrammingReportWindow, APictureOfAPage)
{
    ReportValues params;
    params.set(301, QStringLiteral("KXqm"));
    const ReportLayout layout = reportLayout(QStringLiteral("KXx.fr3"), params);
    const QImage page = renderReportPage(layout, 0, 72);
    EXPECT_EQ(page.size(), QSize(595, 842));
    const auto inked = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                n += image.pixel(x, y) != QColor(Qt::white).rgb();
        return n;
    };
    // Something is drawn, and nothing on a page past the last.
    EXPECT_GT(inked(page), 1000);
    EXPECT_EQ(inked(renderReportPage(layout, 5, 72)), 0);
}

} // namespace
