#pragma once

#include "sim/common/sim_link.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>

#include <optional>

namespace sim {

// An M-Bus electricity meter of the maker (EN 13757-2 link layer, EN 13757-3 data) as the meter
// component meets it: it acknowledges the link reset SND_NKE with the single character E5,
// takes part after a selection by its secondary address (then answers at address FD), chooses
// its telegram table on an application reset, and answers REQ_UD2 with RSP_UD long frames of
// its data records, one telegram after the other while the frame count bit alternates and the
// same telegram again when it does not; every telegram but the last ends with the DIF 1F ("more
// records follow"). As EN 13757-2 has it, the frame count bit is followed over the frames with
// the bit valid: the application reset (C 53) counts as one with the bit clear, so the first
// request after it must set the bit; a request with the bit of the frame before is a repeat,
// answered with the meter's last reply again (after the reset its acknowledgement). The link
// reset and the selection start the count afresh. The header's access number counts the
// telegrams; a repeat carries the number it had. It takes the commands that set its primary and
// secondary address, its speed and its clock, and the broadcasts (clock, telegram table), which
// it never answers.
// Its replies can be spoiled on purpose (Faults).
class MBusSim : public QObject
{
    Q_OBJECT
public:
    // One data record and the register text the meter means by it ("" for records that only
    // carry something to a later one).
    struct Record
    {
        QByteArray bytes;
        QByteArray line;
    };

    // Replies (E5 and RSP_UD alike) are numbered from 1 in the order the meter sends them;
    // telegrams are numbered from 1 in the readout's order. 0 switches a fault off.
    // The line's faults (see TransportFaults) and the meter's own.
    struct Faults : TransportFaults
    {
        int badChecksumReply = 0;      // this reply carries a wrong checksum
        int garbageReply = 0;          // this reply is garbled on the bus (a collision)
        int unknownRecordTelegram = 0; // this telegram carries a record the maker does not send
        int overrunTelegram = 0;       // this telegram's last text record claims more bytes than it has
        bool persistent = false;       // the two telegram faults every time, not only the first time
        int staleCopyTelegram = 0;     // a copy of this telegram goes out again just before the answer
                                       // to the next frame the meter is sent (an old answer held up
                                       // on the way)
        int ackByteTelegram = 0;       // this telegram carries the access number E5, the byte of the
                                       // single-character acknowledgement
    };

    explicit MBusSim(SimLink *link, QObject *parent = nullptr);

    // The identity: primary address, secondary address (eight digits), the version byte (bits
    // 7-6 the model: 0 xRU, 1 xGUN) and the meter number.
    void setPrimaryAddress(int address) { m_primary = address; }
    int primaryAddress() const { return m_primary; }
    void setSecondaryAddress(const QByteArray &eightDigits) { m_secondary = eightDigits; }
    QByteArray secondaryAddress() const { return m_secondary; }
    void setVersion(quint8 version) { m_version = version; }
    void setMeterNumber(const QByteArray &number) { m_meterNumber = number; }
    // The telegrams of a readout, each a list of records (the meter-number record is put first
    // into the first telegram by itself).
    void setTelegrams(const QList<QList<Record>> &telegrams) { m_telegrams = telegrams; }
    // The meter numbers its telegrams from 1 again in each readout an application reset starts
    // (by default the access number runs on across readouts).
    bool accessFromOneEachReadout = false;
    // A sample readout in three telegrams of a type-0 meter.
    static QList<QList<Record>> sampleTelegrams();
    // The register lines of the readout, CR LF after each, in telegram order.
    QByteArray readoutLines() const;

    // The RSP_UD frame of telegram index (0-based) as the meter sends it, without faults.
    QByteArray telegramFrame(int index) const;

    Faults faults;

    // What happened, for tests.
    QList<QByteArray> framesReceived() const { return m_frames; } // each frame as received
    QList<QByteArray> events() const { return m_events; }         // "SND_NKE", "REQ_UD2 7B", ...
    int repliesSent() const { return m_link->repliesMade(); }
    int speed() const { return m_speed; }
    std::optional<QDateTime> clock() const { return m_clock; }
    int tableNo() const { return m_table; }
    bool selected() const { return m_selected; }

signals:
    void frameReceived(const QByteArray &frame);

private:
    void onReceived(const QByteArray &bytes);
    void handleShort(quint8 c, quint8 a);
    void handleLong(const QByteArray &user);
    bool addressed(quint8 a) const;
    void reply(QByteArray bytes);
    void note(const QByteArray &text);
    void restartReadout();

    SimLink *m_link;
    QByteArray m_in;
    int m_primary = 1;
    QByteArray m_secondary = "12345678";
    quint8 m_version = 0x04;
    QByteArray m_meterNumber = "12345678";
    QList<QList<Record>> m_telegrams = sampleTelegrams();
    bool m_selected = false;
    int m_current = -1;            // the telegram last sent
    std::optional<bool> m_lastFcb; // the frame count bit of the last frame with the bit valid
    QByteArray m_staleCopy;        // a held-up copy, sent before the next answer
    QList<int> m_sendings;         // how often each telegram was sent
    quint8 m_access = 0;
    int m_speed = 2400;
    std::optional<QDateTime> m_clock;
    int m_table = 0;

    QList<QByteArray> m_frames;
    QList<QByteArray> m_events;
};

} // namespace sim
