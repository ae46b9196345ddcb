#pragma once

#include <QList>

#include <memory>

class QTranslator;

namespace platform {

// Qt's own texts in Polish, as the rest of the programs: the standard buttons ("Tak", "Nie",
// "Anuluj"), the file dialogs ("Szukaj w:", "Nazwa pliku:"), the input boxes, the serial port's
// errors. Installed while the object lives; the catalogues come with Qt (the Debian package
// qt6-translations-l10n). Where they are missing the texts stay Qt's English ones. What Qt writes
// in the system's locale rather than through a catalogue (the sizes and times a file dialog lists,
// the types of files) no catalogue changes: the file dialogs say those in Polish themselves
// (PolishFileColumns, NameOnlyIconProvider).
class PolishQtTexts
{
public:
    PolishQtTexts();
    ~PolishQtTexts();
    PolishQtTexts(const PolishQtTexts &) = delete;
    PolishQtTexts &operator=(const PolishQtTexts &) = delete;

    // True when Qt's base catalogue was found and installed.
    bool installed() const { return !m_translators.isEmpty(); }

private:
    QList<QTranslator *> m_translators;
};

} // namespace platform
