#include "platform/win1250.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace platform;

TEST(Win1250, PolishLettersBothWays)
{
    struct Case
    {
        const char *utf8;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"ąćęłńóśźż", QByteArray::fromHex("b9e6eab3f1f39c9fbf")},
        {"ĄĆĘŁŃÓŚŹŻ", QByteArray::fromHex("a5c6caa3d1d38c8faf")},
        {"Zażółć gęślą jaźń", QByteArray::fromHex("5a61bff3b3e62067ea9c6cb9206a619ff1")},
        {"€„”–", QByteArray::fromHex("80849496")},
        {"plain ASCII 0-9", QByteArray("plain ASCII 0-9")},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.utf8);
        EXPECT_EQ(toWin1250(text), c.bytes) << c.utf8;
        EXPECT_EQ(fromWin1250(c.bytes), text) << c.utf8;
    }
}

TEST(Win1250, CharactersWithoutAFormBecomeQuestionMarks)
{
    EXPECT_EQ(toWin1250(QString::fromUtf8("a✓b")), QByteArray("a?b"));
    EXPECT_EQ(toWin1250(QString::fromUtf8("日本")), QByteArray("??"));
    // A character outside the basic plane is one character, so one '?'.
    EXPECT_EQ(toWin1250(QString::fromUtf8("x😀y")), QByteArray("x?y"));
    EXPECT_EQ(toWin1250(QString::fromUtf8("Ω")), QByteArray("?"));
}

// A text file saved with the UTF-8 byte-order mark (as Windows' editors save one) is UTF-8 after it,
// and is read in Windows-1250 without the mark; any other file is taken byte for byte. What would be
// read as another text is refused, saying why.
TEST(Win1250, AFileWithTheUtf8MarkIsReadAsUtf8)
{
    const QByteArray mark("\xEF\xBB\xBF");
    const struct
    {
        const char *name;
        QByteArray bytes;
        std::optional<QByteArray> text;
        const char *why;
    } rows[] = {
        {"Windows-1250, as it is", "[CFG]\r\nEDAPN=\xB3\xB9\r\n", QByteArray("[CFG]\r\nEDAPN=\xB3\xB9\r\n"),
         ""},
        {"the mark alone", mark, QByteArray(), ""},
        {"the mark and ASCII", mark + "[CFG]\r\nA=1\r\n", QByteArray("[CFG]\r\nA=1\r\n"), ""},
        {"the mark and Polish letters", mark + "EDAPN=łącze.pl?\r\n",
         QByteArray("EDAPN=\xB3\xB9"
                    "cze.pl?\r\n"),
         ""},
        {"the mark in the middle of a file", "A=1\r\n" + mark, "A=1\r\n" + mark, ""},
        {"no UTF-8 after the mark", mark + "EDAPN=\xB3\xB9\r\n", std::nullopt,
         "plik zaczyna się znacznikiem UTF-8, ale dalej nie jest tekstem UTF-8"},
        {"cut in a character", mark + QByteArray("A=\xC5"), std::nullopt,
         "plik zaczyna się znacznikiem UTF-8, ale dalej nie jest tekstem UTF-8"},
        {"a letter Windows-1250 lacks", mark + "EDAPN=Жx\r\n", std::nullopt,
         "plik zapisany w UTF-8 zawiera znak „Ж”, którego nie ma w kodowaniu Windows-1250"},
        {"a character beyond the basic plane", mark + "A=😀\r\n", std::nullopt,
         "plik zapisany w UTF-8 zawiera znak „😀”, którego nie ma w kodowaniu Windows-1250"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        QString why;
        EXPECT_EQ(win1250FileText(row.bytes, &why), row.text);
        EXPECT_EQ(why, QString::fromUtf8(row.why));
    }
}

TEST(Win1250, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    EXPECT_EQ(toWin1250(fromWin1250(all)), all);
}

// The table agrees with the system's converter (ICU through Qt) wherever the code page defines
// a character, so the converter the programs rely on is present and right.
TEST(Win1250, AgreesWithTheSystemConverter)
{
    QStringDecoder dec("windows-1250");
    ASSERT_TRUE(dec.isValid()) << "no windows-1250 converter in this Qt";
    for (int b = 0x80; b < 256; ++b) {
        if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)
            continue; // undefined in the code page
        const QByteArray one(1, char(b));
        EXPECT_EQ(fromWin1250(one), dec.decode(one)) << std::hex << b;
    }
}
