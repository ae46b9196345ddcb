#include "save_as.h"

#include "dialogs.h"
#include "message_text.h"
#include "save_file.h"

#include <QFileInfo>

namespace platform {

QString overwriteQuestion(const QString &path)
{
    return QStringLiteral("Plik %1 już istnieje. Czy go nadpisać?").arg(quotedPath(path));
}

SavedAs saveAs(const SaveAsRequest &request)
{
    // The dialog takes the name as typed and the suffix is added here: a folder that has the name
    // with the suffix is then said at once, as anything else that stands there, rather than opened
    // by the dialog in place of a save.
    QString chosen = dialogs().saveFileName(request.caption, request.folder, request.filter, {}, false);
    if (chosen.isEmpty())
        return {{}, QStringLiteral("nie wybrano pliku")};
    if (!request.defaultSuffix.isEmpty() && !QFileInfo(chosen).fileName().contains(u'.'))
        chosen += u'.' + request.defaultSuffix;
    // Everything is about the name the file will have, extension included.
    const QString path = request.finalName ? request.finalName(chosen) : chosen;
    const auto fail = [&](const QString &message) {
        const QString text = QStringLiteral("%1\n%2").arg(request.failedText, fileMessageText(message, path));
        if (request.log)
            request.log(QString(text).replace(u'\n', u' '));
        dialogs().message(text, MsgKind::Error, mbOK, request.title);
        return SavedAs{{}, clause(message)};
    };
    QString refusal;
    if (!replaceableFile(path, &refusal))
        return fail(refusal);
    // Only a regular file (or a link to one) is left here.
    if (request.askBeforeOverwrite && QFileInfo::exists(path) &&
        dialogs().message(overwriteQuestion(path), MsgKind::Warning, mbYes | mbNo, request.title, mbNo) !=
            mrYes)
        return {{}, QStringLiteral("nie zgodzono się nadpisać pliku %1").arg(quotedPath(path))};
    QString error;
    if (!request.write(path, &error))
        return fail(error);
    if (request.log && request.savedLine)
        request.log(request.savedLine(path));
    return {path, {}};
}

} // namespace platform
