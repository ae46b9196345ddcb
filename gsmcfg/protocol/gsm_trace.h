#pragma once

#include <QByteArray>
#include <QString>

namespace gsm {

// The traffic trace gsm.log: the frames sent and received, each byte as [XX], with every secret
// masked. A sent frame stands between the lines "--BEGIN SEND --" and "-- END SEND --"; received
// bytes follow each other without a separator. Written only while enabled (the "WithDebug" setting). When the
// file would grow beyond maxBytes it is moved to gsm.log.1 (replacing an older one) and a new file is begun,
// so the trace never takes more than twice that. A trace that cannot be written is dropped silently: it never
// disturbs an exchange.
class GsmTrace
{
public:
    static constexpr qint64 defaultMaxBytes = 1024 * 1024;

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    // Empty: "gsm.log" beside the program.
    void setPath(const QString &path) { m_path = path; }
    QString path() const;
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }

    void sent(const QByteArray &frame);
    void received(const QByteArray &frame);
    void skipped(const QByteArray &bytes);

    static QByteArray hexBytes(const QByteArray &bytes);

private:
    void append(const QByteArray &text);

    bool m_enabled = false;
    QString m_path;
    qint64 m_maxBytes = defaultMaxBytes;
};

} // namespace gsm
