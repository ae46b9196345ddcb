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
