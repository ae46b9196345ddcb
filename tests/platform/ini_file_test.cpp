/*
 * Checks IniFile mainly against one hand-written sample: handWritten() builds its bytes, and a
 * test either has writeFile() put them in a temporary folder and opens that path, or hands them to
 * setBytes() with no file behind them. Values are compared as strings, but saved or serialized
 * results as whole byte arrays, so an edit that disturbs a neighbouring line fails the test.
 * strToIntDef() and values() have their own small inputs at the end.
 */
#include "platform/ini_file.h"
#include "platform/win1250.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Other tests repeat parts of this text: one replaces the exact bytes of the IP line, blanks
// included, and another spells out the whole file after its edits. A change here has to be carried
// over to them. The section line [Other] is the only one that ends in a bare LF.
QByteArray handWritten()
{
    // As written by hand on Windows: Windows-1250, CRLF, comments, odd spacing, a last line
    // without its line end.
    return toWin1250(QString::fromUtf8("; ustawienia\r\n"
                                       "[Main]\r\n"
                                       "ComPort='COM 3'\r\n"
                                       "  IP = 10.0.0.1  \r\n"
                                       "Opis=Łódź – zażółć\r\n"
                                       "\r\n"
                                       "[TfrmGPRS1]\r\n"
                                       "edIP_Text=\"1.2.3.4\"\r\n"
                                       "rgMode_ItemIndex=2\r\n"
                                       "rgMode_ItemIndex=3\r\n"
                                       "hex=$1F\r\n"
                                       "[Other]\n"
                                       "x=1"));
}

// The returned path lies inside dir, so the caller's QTemporaryDir must outlive every use of it.
// The name is fixed: a second call with the same dir overwrites the first file.
QString writeFile(const QTemporaryDir &dir, const QByteArray &bytes)
{
    const QString path = dir.filePath("test.ini");
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    // Leaving the function destroys f, which flushes and closes it before the caller opens the
    // path.
    return path;
}

} // namespace

TEST(IniFile, ReadsLikeWindows)
{
    QTemporaryDir dir;
    IniFile ini(writeFile(dir, handWritten()));
    struct Case
    {
        const char *section, *key, *expected;
    };
    const Case cases[] = {
        {"Main", "ComPort", "COM 3"},      // enclosing quotes removed
        {"main", "ip", "10.0.0.1"},        // names without regard to case, blanks trimmed
        {"Main", "Opis", "Łódź – zażółć"}, // Windows-1250 text
        {"TfrmGPRS1", "edIP_Text", "1.2.3.4"},
        {"TfrmGPRS1", "rgMode_ItemIndex", "2"}, // the first of two equal keys
        {"Other", "x", "1"},                    // last line without a line end
        {"Main", "missing", "<def>"},
        {"Nowhere", "IP", "<def>"},
    };
    // The default "<def>" occurs nowhere in the sample, so getting it back can only mean that the
    // key was not found.
    for (const Case &c : cases)
        EXPECT_EQ(ini.readString(c.section, c.key, "<def>"), QString::fromUtf8(c.expected))
            << c.section << "/" << c.key;
    // A dollar sign marks hexadecimal: $1F is 1 * 16 + 15 = 31.
    EXPECT_EQ(ini.readInteger("TfrmGPRS1", "hex", 0), 31);
    EXPECT_EQ(ini.readInteger("Main", "IP", -7), -7);
    EXPECT_TRUE(ini.readBool("Other", "x", false));
    EXPECT_EQ(ini.sections(), QStringList({"Main", "TfrmGPRS1", "Other"}));
    EXPECT_EQ(ini.keys("Main"), QStringList({"ComPort", "IP", "Opis"}));
}

// A settings file saved by a Windows editor (UTF-8 with its byte-order mark) is read as written: its
// first section found, its texts in Polish. Saved, it is Windows-1250 again.
TEST(IniFile, AFileWithTheUtf8MarkIsRead)
{
    QTemporaryDir dir;
    // Only the value of Opis has letters outside ASCII, so swapping its Windows-1250 bytes for
    // UTF-8 ones turns the whole sample into valid UTF-8.
    const QString path = writeFile(dir, QByteArray("\xEF\xBB\xBF") +
                                            handWritten().replace(toWin1250(QStringLiteral("Łódź – zażółć")),
                                                                  QStringLiteral("Łódź – zażółć").toUtf8()));
    IniFile ini(path);
    EXPECT_FALSE(ini.loadFailed()) << ini.loadError().toStdString();
    EXPECT_EQ(ini.sections(), QStringList({"Main", "TfrmGPRS1", "Other"}));
    EXPECT_EQ(ini.readString("Main", "ComPort"), QStringLiteral("COM 3"));
    EXPECT_EQ(ini.readString("Main", "Opis"), QStringLiteral("Łódź – zażółć"));
    EXPECT_EQ(ini.readString("TfrmGPRS1", "rgMode_ItemIndex"), QStringLiteral("2"));
    ini.writeString("Main", "IP", "10.0.0.2");
    ASSERT_TRUE(ini.save());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The mark is gone, Opis is back in Windows-1250, and the one changed line has lost the blanks
    // around its key and value.
    EXPECT_EQ(f.readAll(), QByteArray(handWritten()).replace("  IP = 10.0.0.1  ", "IP=10.0.0.2"));
}

TEST(IniFile, UnchangedFileIsWrittenBackByteForByte)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, handWritten());
    IniFile ini(path);
    // The comparison is with the trimmed value, so the blanks around it in the file do not count
    // as a difference and survive the save.
    ini.writeString("Main", "IP", "10.0.0.1"); // same value: no change
    EXPECT_FALSE(ini.isModified());
    ASSERT_TRUE(ini.save());
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    EXPECT_EQ(f.readAll(), handWritten());
}

TEST(IniFile, WritesTouchOnlyTheirLines)
{
    IniFile ini;
    ini.setBytes(handWritten());
    ini.writeString("Main", "ip", QString::fromUtf8("źródło"));
    // A new key goes after the last key of its section, before the blank line that separates it
    // from the next one.
    ini.writeString("Main", "New", "v");
    // A missing section is appended at the end of the file. The former last line, x=1, had no line
    // end and must get one first, or the new header would run on from it.
    ini.writeInteger("Fresh", "n", 5);
    ini.writeBool("Other", "b", true);
    ini.deleteKey("TfrmGPRS1", "hex");
    const QByteArray expected = toWin1250(QString::fromUtf8("; ustawienia\r\n"
                                                            "[Main]\r\n"
                                                            "ComPort='COM 3'\r\n"
                                                            "ip=źródło\r\n"
                                                            "Opis=Łódź – zażółć\r\n"
                                                            "New=v\r\n"
                                                            "\r\n"
                                                            "[TfrmGPRS1]\r\n"
                                                            "edIP_Text=\"1.2.3.4\"\r\n"
                                                            "rgMode_ItemIndex=2\r\n"
                                                            "rgMode_ItemIndex=3\r\n"
                                                            "[Other]\n"
                                                            "x=1\r\n"
                                                            "b=1\r\n"
                                                            "[Fresh]\r\n"
                                                            "n=5\r\n"));
    EXPECT_EQ(ini.toBytes(), expected);
    ini.eraseSection("TfrmGPRS1");
    EXPECT_FALSE(ini.sectionExists("TfrmGPRS1"));
    EXPECT_TRUE(ini.valueExists("Fresh", "N"));
}

TEST(IniFile, MissingFileReadsEmptyAndSaveCreatesIt)
{
    QTemporaryDir dir;
    IniFile ini(dir.filePath("none.ini"));
    EXPECT_EQ(ini.readString("A", "b", "d"), "d");
    ini.writeString("A", "b", "c");
    ASSERT_TRUE(ini.save());
    // A second object reads from the disk, so the value cannot come from the memory of the first.
    IniFile again(dir.filePath("none.ini"));
    EXPECT_EQ(again.readString("A", "b"), "c");
}

TEST(IniFile, SaveIntoAMissingFolderFailsAndSaysWhere)
{
    IniFile ini("/nonexistent-folder/x.ini");
    ini.writeString("A", "b", "c");
    QString error;
    EXPECT_FALSE(ini.save(&error));
    EXPECT_TRUE(error.contains("/nonexistent-folder/x.ini"));
}

TEST(StrToIntDef, ReadsDecimalAndHexNumbersOrGivesTheDefault)
{
    struct Case
    {
        const char *text;
        int expected;
    };
    // Hexadecimal may fill all 32 bits and wraps to a negative number: $FFFFFFFF is 4294967295 -
    // 4294967296 = -1. A decimal number too large for an int gives the default instead.
    const Case cases[] = {
        {"12", 12}, {" -7 ", -7}, {"+3", 3},   {"$FF", 255},        {"0x10", 16}, {"$FFFFFFFF", -1},
        {"", 99},   {"1.5", 99},  {"abc", 99}, {"99999999999", 99}, {"-", 99},    {"$", 99},
    };
    for (const Case &c : cases)
        EXPECT_EQ(strToIntDef(c.text, 99), c.expected) << c.text;
}

// A section's keys with their values in one pass, as readString() reads each: in file order, the
// first of two equal keys (without regard to case), one pair of quotes removed.
TEST(IniFileValues, ASectionIsReadWhole)
{
    IniFile ini;
    // Sections A and B each appear twice, and only the first of each is read: last=5 and y=4 must
    // not turn up. The line "bare" has no equals sign and gives no pair. Blanks outside the quotes
    // of Key are dropped, those inside are kept.
    ini.setBytes("[A]\r\nx=1\r\n[B]\r\n; note\r\n  Key = \" two \" \r\nother='3'\r\nKEY=again\r\nbare\r\n"
                 "[A]\r\ny=4\r\n[b]\r\nlast=5\r\n");
    const QList<QPair<QString, QString>> b = ini.values(QStringLiteral("b"));
    ASSERT_EQ(b.size(), 2);
    EXPECT_EQ(b[0], (QPair<QString, QString>{QStringLiteral("Key"), QStringLiteral(" two ")}));
    EXPECT_EQ(b[1], (QPair<QString, QString>{QStringLiteral("other"), QStringLiteral("3")}));
    EXPECT_EQ(b[0].second, ini.readString(QStringLiteral("B"), QStringLiteral("key")));
    EXPECT_EQ(ini.values(QStringLiteral("A")).size(), 1);
    EXPECT_TRUE(ini.values(QStringLiteral("C")).isEmpty());
}
