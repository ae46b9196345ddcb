/*
 * Checks the numbered texts of the window in Polish and English, looking them up through GetText
 * and captionText. The chosen language and the table itself are shared state that outlives a
 * single test, so the fixture sets Polish again after each one. Tests that need English select it
 * themselves; the others rely on Polish being in force.
 */
#include "kxcfg/blocks/text_table.h"

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

// Selects a language for one test and puts Polish back afterwards.
class TextTableTest : public ::testing::Test
{
protected:
    void TearDown() override { setLanguage(LangPolish); }
};

TEST_F(TextTableTest, PolishIsTheLanguageAtStart)
{
    EXPECT_EQ(currentLanguage(), LangPolish);
    EXPECT_EQ(GetText(1), QStringLiteral("Interfejs:"));
    EXPECT_EQ(GetText(266), QStringLiteral("Brak interfejsu"));
}

TEST_F(TextTableTest, NumbersWithoutTextGiveEmptyText)
{
    // 145 and 149 are gaps among the used numbers, while 0, -1 and 100000 lie far outside them;
    // both sorts must give empty text.
    for (int n : {145, 149, 267, 300, 0, -1, 301, 100000}) {
        setLanguage(LangPolish);
        EXPECT_TRUE(GetText(n).isEmpty()) << n;
        setLanguage(LangEnglish);
        EXPECT_TRUE(GetText(n).isEmpty()) << n;
    }
}

TEST_F(TextTableTest, BothLanguagesHaveTheirWording)
{
    struct Case
    {
        int n;
        const char *polish;
        const char *english;
    };
    // The wording is pinned exactly as the table holds it, so 140 reads the same in both
    // languages.
    const Case cases[] = {
        {106, "Programowanie zakończono poprawnie.", "Device programmed correctly."},
        {6, "Konfiguracja", "Configuration"},
        {17, "Zakończ", "Stop"},
        {18, "Rozpocznij", "Start"},
        {97, "Programuj", "Programm"},
        {140, "serwer HTTP", "serwer HTTP"},
        {79, "Port\r\nTCP", "TCP\r\nPort"},
        {40, "Aktywacja funkcji kontroli sieci:", "Enable network control:"},
    };
    for (const Case &c : cases) {
        setLanguage(LangPolish);
        EXPECT_EQ(GetText(c.n), QString::fromUtf8(c.polish)) << c.n;
        setLanguage(LangEnglish);
        EXPECT_EQ(GetText(c.n), QString::fromUtf8(c.english)) << c.n;
    }
}

TEST_F(TextTableTest, EveryPolishTextHasAnEnglishOneOfTheSameKind)
{
    for (int n = kFirstText; n <= kLastText; ++n) {
        setLanguage(LangPolish);
        const QString pl = GetText(n);
        setLanguage(LangEnglish);
        const QString en = GetText(n);
        // A number without text passes, being empty on both sides; a text present in one language
        // only fails.
        EXPECT_EQ(pl.isEmpty(), en.isEmpty()) << n;
        EXPECT_EQ(pl.contains(QStringLiteral("\r\n")), en.contains(QStringLiteral("\r\n"))) << n;
    }
}

TEST_F(TextTableTest, ConnectionErrorLineKeepsItsWidthInEnglish)
{
    setLanguage(LangEnglish);
    const QString en = GetText(130);
    setLanguage(LangPolish);
    // Polish is selected by now, so this call gives the Polish line to measure the English one
    // against.
    EXPECT_EQ(en.size(), GetText(130).size());
    EXPECT_TRUE(en.startsWith(QStringLiteral("* CONNECTION ERROR WITH GIVEN HOST ")));
    EXPECT_TRUE(en.endsWith(QStringLiteral(" *")));
}

TEST_F(TextTableTest, PortColumnHeadsAreTwoLines)
{
    for (int n = 79; n <= 83; ++n) {
        EXPECT_EQ(GetText(n).count(QStringLiteral("\r\n")), 1) << n;
        // captionText must turn the table's "\r\n" into a bare "\n": "Port\r\nTCP" becomes
        // "Port\nTCP".
        EXPECT_EQ(captionText(n).count(QLatin1Char('\n')), 1) << n;
        EXPECT_FALSE(captionText(n).contains(QLatin1Char('\r'))) << n;
    }
}

TEST_F(TextTableTest, UnknownLanguageLeavesTheTargetAsItWas)
{
    setLanguage(7);
    QString s = QStringLiteral("before");
    GetText(18, s);
    EXPECT_EQ(s, QStringLiteral("before"));
    // The form that returns its text has no earlier value to keep, so it gives an empty one.
    EXPECT_TRUE(GetText(18).isEmpty());
}

TEST_F(TextTableTest, ReplacedTextHoldsInBothLanguages)
{
    // TearDown resets only the language, not a replaced text, so the wording is kept here to be
    // put back below.
    const QString before = GetText(180);
    setTextInBothLanguages(180, QStringLiteral("IRDA:"));
    EXPECT_EQ(GetText(180), QStringLiteral("IRDA:"));
    setLanguage(LangEnglish);
    EXPECT_EQ(GetText(180), QStringLiteral("IRDA:"));
    setTextInBothLanguages(180, before);
    // Numbers just outside the table must be ignored, not stored.
    setTextInBothLanguages(0, QStringLiteral("ignored"));
    setTextInBothLanguages(301, QStringLiteral("ignored"));
    EXPECT_TRUE(GetText(301).isEmpty());
}

} // namespace
