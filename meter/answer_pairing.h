#pragma once

#include "meter/profile/profile_time.h"

#include <QByteArray>
#include <QHash>
#include <QList>

namespace meter {

// Pairs each answer with the request it answers. A meter answers every request it receives, a
// late one too, and a line may deliver an answer twice; after a time-out and a re-send, or
// after an answer came twice, the next answer in the buffer may belong to a request already
// done with. Every request sent is noted here (what was asked, a generation that changes with
// each new request and the try of the request out); every whole answer is judged against it.
//
// What each question may be answered with is one table (answer_pairing.cpp, kQuestions): for
// every question the session asks, the forms of answer the readout steps take from it, and
// nothing else. An answer names what it answers in one of these ways:
// - a register question by the register's code, standing whole in the answer ("0.9.1(" answers
//   "R50.9.1()", "10.9.1(" does not; "28.(" and "29.(" answer the clock of the maker's older
//   meters, "0.9.1(" and "0.9.2(" that of their OBIS meters);
// - a day of a load profile asked by its time range by a block whose first stamp lies in the
//   range, or by the meter's "no data";
// - a day of an EMH LZQJ by a "P.P(" block stamped with that day (yymmdd or yymmddhhmm);
// - records asked by number by as many record lines as were asked, each no newer than its place
//   in the ring allows and, while records are asked in the order of their stamps, each newer than
//   every record taken before it;
// - the few questions whose answer names nothing (the EMH period digit, the LZQJ memory bounds,
//   a register whose code the session does not know) by their form alone, and not by a copy of
//   the answer taken for the question before.
// An answer that does not answer the pending request is stale: the caller discards it (the
// bytes belong to a request it gave up on, or the meter answered another question) and keeps
// waiting for the real answer within the same time-out; the time-out then asks again.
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

    // Where the records of a records request lie in the meter's ring: the newest record is
    // stamped at the start of the period that holds the meter's clock, and a record n places
    // before it at least n periods earlier.
    struct RecordPlace
    {
        profile::Stamp newestOfLast = 0; // the newest stamp the request's last record may carry
        qint64 periodSeconds = 0;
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
    // The place of the records a request about to go out asks for.
    void expectRecords(const QByteArray &command, const RecordPlace &place);
    // Codes the answers of register questions carry where the question does not name them (the
    // EMH registers "R1_REGnn()" of an online readout): question -> code(s).
    void setRegisterCodes(const QHash<QByteArray, QList<QByteArray>> &codes) { m_registerCodes = codes; }

    // Judges an answer text (what the meter sent between STX and ETX) against the pending
    // request; an answer that answers it is taken (its records set the floor for the next).
    Verdict take(const QByteArray &answer);
    Verdict judge(const QByteArray &answer) const;

private:
    bool recordsAnswer(const QByteArray &answer) const;

    Pending m_pending;
    bool m_ordered = false;
    // The newest record stamp taken while records are asked in order (0: none yet).
    profile::Stamp m_floor = 0;
    QByteArray m_placeFor;
    RecordPlace m_place;
    QHash<QByteArray, QList<QByteArray>> m_registerCodes;
    // The answer taken last and the request it answered.
    QByteArray m_lastCommand, m_lastAnswer;
};

} // namespace meter
