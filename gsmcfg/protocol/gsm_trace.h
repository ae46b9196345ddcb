#pragma once

#include "gsm_records.h"

#include <QByteArray>
#include <QString>

namespace gsm {

// The traffic trace gsm.log: the frames sent and received, each byte as [XX], with every secret
// masked. A sent frame stands between the lines "--BEGIN SEND --" and "-- END SEND --"; received
// bytes follow each other without a separator. Written only while enabled (the "WithDebug" setting). When the
// file would grow beyond maxBytes it is moved to gsm.log.1 (replacing an older one) and a new file is begun,
// so the trace never takes more than twice that. Something other than a regular file in the place of
// gsm.log.1 (a folder, a FIFO, a link) is left as it is: gsm.log is then begun anew instead, and the user is
// told once. A trace that cannot be written never disturbs an exchange: what it loses is told once for each
// path (something other than a regular file in its place, a full disk). Each box it shows is a line of the
// program's daily log.
class GsmTrace
{
public:
    static constexpr qint64 defaultMaxBytes = qint64{1024} * 1024;

    // build: the program whose daily log holds the lines of the trace's boxes.
    explicit GsmTrace(Build build) : m_build(build) {}

    void setEnabled(bool on) { m_enabled = on; }
    bool isEnabled() const { return m_enabled; }
    // Empty: "gsm.log" beside the program.
    void setPath(const QString &path) { m_path = path; }
    QString path() const;
    void setMaxBytes(qint64 bytes) { m_maxBytes = bytes; }
    // The caption of its one message (the application's title).
    void setTitle(const QString &title) { m_title = title; }

    void sent(const QByteArray &frame);
    void received(const QByteArray &frame);
    void skipped(const QByteArray &bytes);

    static QByteArray hexBytes(const QByteArray &bytes);

private:
    void append(const QByteArray &text);
    // Moves a full trace aside, or begins it anew when gsm.log.1 cannot take it.
    void rotate(const QString &file);
    // A box of the trace, and its line in the daily log.
    void tell(const QString &text) const;

    Build m_build;
    bool m_enabled = false;
    QString m_path;
    qint64 m_maxBytes = defaultMaxBytes;
    QString m_title;
    bool m_toldOlder = false; // the user knows that gsm.log.1 cannot be used
    QString m_toldLost;       // the trace the user knows is not written
};

} // namespace gsm
