#pragma once

#include <QByteArray>

namespace meter {

// Pairs each answer with the request it answers. A meter answers every request it receives, a
// late one too, and a line may deliver an answer twice; after a time-out and a re-send, or
// after an answer came twice, the next answer in the buffer may belong to a request already
// done with. Every request sent is noted here (what was asked, a generation that changes with
// each new request and the try of the request out); every whole answer is judged against it by
// what the protocol echoes:
// - a register question is answered by a text holding the register's own code ("0.9.1",
//   "110.4", "C001", "C.1.0", ...), never by a block of records;
// - a day of a load profile asked by its time range ("P.01(" / "P.02(" from;to) is answered by a
//   block whose first stamp lies in that range, or by the meter's "no data" error;
// - a day of an EMH LZQJ ("R29040(") is answered by a "P.P(" block stamped with that day;
// - records asked by number ("R1QI(", "R1_REG84(") are answered by record lines, not by a
//   register; while records are asked in the order of their stamps, every record of an answer
//   must be newer than those taken before it.
// An answer that does not answer the pending request is stale: the caller discards it (the
// bytes belong to a request it gave up on) and keeps waiting for the real answer within the
// same time-out. Anything this does not know how to pair is taken as the answer.
class AnswerPairing
{
public:
    enum class Verdict { Answers, Stale };

    struct Pending
    {
        QByteArray command;     // the request text, unframed ("R1T()", "R5P.01(...)")
        quint32 generation = 0; // changes with each request that is not a re-send
        int tries = 0;          // 1 for the first send, one more for each re-send
    };

    // A request goes out: a new one, or the one out sent again.
    void asked(const QByteArray &command);
    // No request is out and no records were taken (a session or a readout starts).
    void reset();
    const Pending &pending() const { return m_pending; }

    // Records are asked in the order of their stamps from now on (blocks of a ring readout,
    // record after record); off while the records are searched in any order.
    void setOrderedRecords(bool ordered);
    bool orderedRecords() const { return m_ordered; }

    // Judges an answer text (what the meter sent between STX and ETX) against the pending
    // request; an answer that answers it is taken (its records set the floor for the next).
    Verdict take(const QByteArray &answer);
    Verdict judge(const QByteArray &answer) const;

private:
    // The newest record stamp of an answer to a records request ("" when it has none).
    QByteArray newestStamp(const QByteArray &answer) const;

    Pending m_pending;
    bool m_ordered = false;
    // The newest record stamp taken while records are asked in order.
    QByteArray m_floor;
};

} // namespace meter
