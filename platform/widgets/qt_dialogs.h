#pragma once

#include "platform/dialogs.h"

#include <QList>
#include <QPointer>

class QMessageBox;

namespace platform {

// Qt's dialogs, parented to the active window, else to the program's main window.
class QtDialogs : public Dialogs
{
public:
    // Makes Qt's dialogs the service used when none is installed (every program's main).
    static void installAsDefault();

    int message(const QString &text, MsgKind kind, MsgButtons buttons, const QString &caption,
                MsgButtons defaultButton = 0) override;
    void notify(const QString &text, MsgKind kind, const QString &caption) override;
    bool input(const QString &caption, const QString &prompt, QString &value, bool password) override;
    QString openFileName(const QString &caption, const QString &folder, const QString &filter) override;
    QString saveFileName(const QString &caption, const QString &folder, const QString &filter,
                         const QString &defaultSuffix, bool confirmOverwrite) override;
    void closeQuestions() override;

private:
    // The question boxes open now, innermost last.
    QList<QPointer<QMessageBox>> m_questions;
};

} // namespace platform
