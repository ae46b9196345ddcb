/*
 * Stateless helpers that build message and log texts; quotedPath() supplies each quoted path here,
 * and sentence() the closing stop of a file message.
 */
#include "message_text.h"

#include <QDir>

namespace platform {

QString quotedPath(const QString &path)
{
    return u'\u201e' + QDir::toNativeSeparators(path) + u'\u201d';
}

QString sentence(const QString &text)
{
    QString out = text.trimmed();
    if (!out.isEmpty() && !out.endsWith(u'.') && !out.endsWith(u'!') && !out.endsWith(u'?'))
        out += u'.';
    return out;
}

QString clause(const QString &text)
{
    QString out = text.trimmed();
    // A loop, so that trailing dots go together: "Błąd..." becomes "Błąd".
    while (out.endsWith(u'.'))
        out.chop(1);
    return out;
}

QString logLine(const QString &text)
{
    return text.split(u'\n', Qt::SkipEmptyParts).join(u' ');
}

QString fileMessageText(const QString &message, const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    QString out = message;
    // Only a leading path followed by ": " is quoted: "/a/b: brak" becomes "„/a/b”: brak.", while
    // another message just goes through sentence().
    if (!native.isEmpty() && out.startsWith(native + QStringLiteral(": ")))
        out.replace(0, native.size(), quotedPath(path));
    return sentence(out);
}

QString configSavedLine(const QString &path)
{
    return QStringLiteral("Konfigurację zapisano w pliku %1.").arg(quotedPath(path));
}

QString configLoadedLine(const QString &path)
{
    return QStringLiteral("Konfigurację wczytano z pliku %1.").arg(quotedPath(path));
}

} // namespace platform
