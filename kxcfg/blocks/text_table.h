#pragma once

#include <QString>
#include <QtGlobal>

namespace kxcfg {

// The configurator's numbered texts (1..300) in Polish and English: captions, messages, status
// lines and report labels. The program runs in Polish; the English half is kept for completeness.
enum TextLanguage : quint8 { LangPolish = 0, LangEnglish = 1 };

constexpr int kFirstText = 1;
constexpr int kLastText = 300;

quint8 currentLanguage();
// Any byte is accepted; with one that is neither language GetText(n, s) leaves s as it is.
void setLanguage(quint8 language);

// Text n of the current language. Numbers without a text, and numbers outside 1..300, give an
// empty text.
QString GetText(int n);
// The same, in the form the old code used: s is left unchanged when the current language is
// neither Polish nor English.
void GetText(int n, QString &s);

// Text n as a caption: line breaks inside the text (CR LF) become plain line feeds.
QString captionText(int n);

// Replaces text n in both languages until the program ends (the kind of a module renames the
// label of its meter interface, which the report prints).
void setTextInBothLanguages(int n, const QString &text);
// Gives text n its own words again in both languages.
void restoreText(int n);

} // namespace kxcfg
