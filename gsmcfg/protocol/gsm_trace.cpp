#include "gsm_trace.h"

#include "gsm_log.h"
#include "gsm_records.h"
#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/dialogs.h"
#include "platform/message_text.h"
#include "platform/save_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace gsm {

QString GsmTrace::path() const
{
    return m_path.isEmpty() ? platform::besideProgram(QStringLiteral("gsm.log")) : m_path;
}

QByteArray GsmTrace::hexBytes(const QByteArray &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 4);
    for (const char c : bytes) {
        const auto b = static_cast<quint8>(c);
        out += '[';
        out += digits[b >> 4];
        out += digits[b & 0x0F];
        out += ']';
    }
    return out;
}

void GsmTrace::sent(const QByteArray &frame)
{
    if (m_enabled)
        append("\r\n--BEGIN SEND --\r\n" + hexBytes(maskFrameSecrets(frame)) + "\r\n-- END SEND --\r\n");
}

void GsmTrace::received(const QByteArray &frame)
{
    if (m_enabled)
        append(hexBytes(maskFrameSecrets(frame)));
}

void GsmTrace::skipped(const QByteArray &bytes)
{
    // Bytes outside a frame may be a fragment of one whose flag was lost: only their count is kept.
    if (m_enabled)
        append("\r\n-- pominięte bajty spoza ramki: " + QByteArray::number(bytes.size()) + " --\r\n");
}

void GsmTrace::append(const QByteArray &text)
{
    const QString file = path();
    const QFileInfo info(file);
    // Only a regular file is moved aside.
    if (info.isFile() && !info.isSymLink() && info.size() + text.size() > m_maxBytes)
        rotate(file);
    QString why;
    if (platform::appendToFile(file, text, &why) || m_toldLost == file)
        return;
    m_toldLost = file;
    tell(QStringLiteral("Nie zapisano loga %1").arg(why));
}

void GsmTrace::tell(const QString &text) const
{
    writeGsmLog(m_build, QStringLiteral("Zapis ruchu"), logLine(text));
    platform::dialogs().notify(text, platform::MsgKind::Warning, m_title);
}

void GsmTrace::rotate(const QString &file)
{
    const QString older = file + QStringLiteral(".1");
    QString why;
    const std::optional<QString> replaceable = platform::replaceableFile(older, &why);
    if (replaceable == older) {
        QFile::remove(older);
        if (QFile::rename(file, older))
            return;
    } else {
        // A folder, a FIFO or a link stays as it is; the trace keeps within its limit by beginning
        // anew, so only the older part of it is lost.
        if (replaceable)
            why = QStringLiteral("%1: to dowiązanie symboliczne; pozostawiono je bez zmian.")
                      .arg(QDir::toNativeSeparators(older));
        if (!m_toldOlder) {
            m_toldOlder = true;
            tell(QStringLiteral("%1\nZapis ruchu %2 będzie rozpoczynany od nowa, gdy przekroczy %3 bajtów; "
                                "jego starsza część nie zostanie zachowana.")
                     .arg(platform::fileMessageText(why, older), platform::quotedPath(file))
                     .arg(m_maxBytes));
        }
    }
    QFile::remove(file);
}

} // namespace gsm
