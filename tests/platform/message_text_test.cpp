// How messages name a path and end a sentence.
#include "platform/message_text.h"

#include <gtest/gtest.h>

using namespace platform;

TEST(MessageText, PathsAreQuotedAndSentencesEnd)
{
    EXPECT_EQ(quotedPath(QStringLiteral("/dane/Moje konfiguracje/a b.xjgsm")),
              QStringLiteral("„/dane/Moje konfiguracje/a b.xjgsm”"));

    // A full stop is added only where the trimmed text does not already end in ".", "!" or "?". So
    // "  brak uprawnień \n" loses its outer blanks and gains a stop, while empty text stays empty
    // instead of becoming a lone ".".
    const std::pair<const char *, const char *> sentences[] = {
        {"plik jest niepełny", "plik jest niepełny."},
        {"plik jest niepełny.", "plik jest niepełny."},
        {"Urządzenie nie odpowiada!", "Urządzenie nie odpowiada!"},
        {"Czy nadpisać?", "Czy nadpisać?"},
        {"  brak uprawnień \n", "brak uprawnień."},
        {"", ""},
    };
    for (const auto &[text, said] : sentences)
        EXPECT_EQ(sentence(QString::fromUtf8(text)), QString::fromUtf8(said)) << text;

    // The file layer's "<path>: <why>": the path at its start is quoted, nowhere else.
    const QString path = QStringLiteral("/k/moja konfiguracja.kx1kx3");
    EXPECT_EQ(fileMessageText(path + QStringLiteral(": plik nie istnieje"), path),
              QStringLiteral("„/k/moja konfiguracja.kx1kx3”: plik nie istnieje."));
    EXPECT_EQ(fileMessageText(QStringLiteral("folder /k nie istnieje"), path),
              QStringLiteral("folder /k nie istnieje."));
    // The text starts with the path's characters, but "x" follows where ": " should, so it names
    // another file. Quoting on a bare prefix match would cut that longer name in two.
    EXPECT_EQ(fileMessageText(path + QStringLiteral("x: inny plik"), path),
              path + QStringLiteral("x: inny plik."));
}
