/*
 * Loads Qt's Polish catalogues in order and installs them on the application. The object owns each
 * translator it installed, and its destructor takes it out again before deleting it.
 */
#include "qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace platform {

PolishQtTexts::PolishQtTexts()
{
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase", "qtserialport"}) {
        auto *t = new QTranslator;
        if (t->load(polish, QString::fromLatin1(catalogue), QStringLiteral("_"), folder) &&
            QCoreApplication::installTranslator(t)) {
            m_translators.append(t);
        } else {
            // Reached when loading or installing failed, so the list holds installed translators
            // alone.
            delete t;
            if (m_translators.isEmpty())
                return; // without the base catalogue the rest would only mix the languages
        }
    }
}

PolishQtTexts::~PolishQtTexts()
{
    for (QTranslator *t : std::as_const(m_translators)) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
}

} // namespace platform
