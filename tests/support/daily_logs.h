#pragma once

// The daily logs of one name below a LOGS folder (every day's: tests run in real and in virtual
// time), each by its size; and what they gained since sizes were taken.
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QString>

namespace test_support {

inline QHash<QString, qsizetype> dailyLogSizes(const QString &logsFolder, const QString &name)
{
    QHash<QString, qsizetype> sizes;
    QDirIterator it(logsFolder, {name}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        sizes.insert(path, QFileInfo(path).size());
    }
    return sizes;
}

inline QString dailyLogSince(const QString &logsFolder, const QString &name,
                             const QHash<QString, qsizetype> &before = {})
{
    QString all;
    const QHash<QString, qsizetype> now = dailyLogSizes(logsFolder, name);
    for (auto it = now.cbegin(); it != now.cend(); ++it) {
        QFile file(it.key());
        if (file.open(QIODevice::ReadOnly) && file.seek(before.value(it.key(), 0)))
            all += QString::fromUtf8(file.readAll());
    }
    return all;
}

} // namespace test_support
