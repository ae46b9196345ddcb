#pragma once

// The load-profile memory of a simulated meter, seen from the meter's side: a record every
// period over a span of days, the registers the reading side asks before the profile (clock,
// period, configuration word), and the answers to profile requests of each meter family:
// - Older: the maker's meters with the older numbering, a ring of blocks × 3360 records asked
//   by block and index ("R1QI("), newest record last;
// - Obis: the maker's OBIS meters, P.01 and P.02 by time range ("R3P.01(", "R3P.02("), user
//   tables ("R3TAB("), the legal profile ("R3P.130(");
// - Lzqj: EMH LZQJ, day blocks by date ("R29040("), memory bounds ("R29001(");
// - Lzqm: EMH LZQM, a ring of 3360 records asked one by one ("R1_REG84(");
// - Lgz: /LGZ-family meters, P.01 by time range ("R5P.01(").
// The meter's clock runs with the time source (virtual time in tests) from a set start, so a
// long readout sees new records stored under it. Faults: a damaged record, gap days (the
// meter was off: no records), a stopped clock, days out of the memory.

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QSet>

#include <optional>
#include <vector>

namespace sim {

class MeterProfileMemory
{
public:
    enum class Family { Older, Obis, Lzqj, Lzqm, Lgz };

    struct Config
    {
        Family family = Family::Older;
        int periodMinutes = 15;
        int qualityPeriodMinutes = 15;
        // The meter's clock when the memory is made (wall clock of the meter, no zone).
        QDateTime clock = QDateTime(QDate(2021, 3, 10), QTime(12, 7, 0), Qt::UTC);
        // Days of records before the clock's day (the memory starts at midnight of the first).
        int spanDays = 40;
        // Older numbering: blocks of 3360 records, configuration word, block number width, the
        // "232.0(" line in front of record answers, record stamps in minutes (7 characters).
        int blocks = 1;
        quint16 configWord = 1;
        bool twoDigitBlock = false;
        bool with232Line = false;
        bool minuteStamps = false;
        // The quality profile P.02 (Obis).
        bool qualityProfile = false;
        QByteArray meterNumber = "12345678";
        QByteArray version = "01.62";
        // Answer forms the meters use:
        // - Obis: the period question "R1C0()" answered with "C.51.2(minutes)" instead of the
        //   flags of "133.0.0(";
        bool periodAsC512 = false;
        // - Lzqj: the period digit named "_lp(d)" instead of a bare "(d)"; the memory bounds
        //   with "P.P" in front; day blocks stamped with the day alone ("P.P(yymmdd)").
        bool namedPeriodDigit = false;
        bool boundsWithPP = false;
        bool dayStamps = false;
    };

    explicit MeterProfileMemory(const Config &config);

    // The answer text (what goes between STX and ETX) to one command, e.g. "R1QI(03350;A)" or
    // code "R1" and data "QI(03350;A)"; nothing for a command this memory does not know.
    std::optional<QByteArray> answer(const QByteArray &command);
    std::optional<QByteArray> answer(const QByteArray &code, const QByteArray &data)
    {
        return answer(code + data);
    }

    // ----- faults of one answer: the meter is late with it, the line delivers it twice, or it is
    // lost. The questions are counted by kind from 1 (a re-sent question counts again, and is
    // answered again as a meter does); the fault hits the nth of its kind.
    enum class Asked { Block, Clock, MeterNumber };
    // Neighbour: the answer to the neighbouring question, under a good block check: the day,
    // the block or the record after the one asked (shift +1) or before it (-1), or for a
    // register question another register.
    enum class Fault { Late, Twice, Lost, Neighbour };
    struct AnswerFault
    {
        Asked asked = Asked::Block;
        int nth = 1;
        Fault fault = Fault::Late;
        int ms = 0;    // Late: this much after the reaction time; Twice: the copy this much after the answer
        int shift = 1; // Neighbour: after (+1) or before (-1)
    };
    void addFault(const AnswerFault &fault) { m_faults.push_back(fault); }
    // An answer and how it leaves.
    struct Reply
    {
        QByteArray text;
        int laterMs = 0;     // on top of the meter's reaction time
        int copies = 1;      // 0: lost, 2: sent twice
        int copyAfterMs = 0; // the second copy after the first
    };
    // answer() with the fault that hits it.
    std::optional<Reply> reply(const QByteArray &command);
    // What kind of question a command is, for this memory's family (nothing for the others).
    std::optional<Asked> kindOf(const QByteArray &command) const;

    // ----- faults of the memory
    // The record stamped at this moment answers with a damaged stamp.
    void damageRecord(const QDateTime &stamp) { m_damaged.insert(secs(stamp)); }
    // The meter stored nothing on this day.
    void addGapDay(QDate day);
    // The clock stands still from now on (records stop being stored).
    void stopClock(bool stopped = true);
    // Sets the meter's clock (the clock keeps running from there).
    void setClock(const QDateTime &clock);

    // ----- what the reading side may compare against
    QDateTime clock() const;
    // Stamps of every stored record, oldest first (as the meter holds them now).
    std::vector<QDateTime> records() const;
    int ringSize() const;
    QList<QByteArray> commands() const { return m_commands; }
    // The stamp text of a record of the older numbering ("yy" + hex count).
    QByteArray olderStamp(const QDateTime &t) const;

private:
    using Secs = qint64; // seconds of the meter's wall clock since 1 January 2000
    static Secs secs(const QDateTime &t);
    static QDateTime fromSecs(Secs s);
    Secs now() const;
    Secs period() const { return Secs(m_config.periodMinutes) * 60; }
    // Stored stamps at that moment, oldest first (the newest ring-size of them).
    std::vector<Secs> stored(Secs at) const;
    QByteArray values(Secs stamp, int channel) const;

    std::optional<QByteArray> answerOlder(const QByteArray &cmd);
    std::optional<QByteArray> answerObis(const QByteArray &cmd);
    std::optional<QByteArray> answerLzqj(const QByteArray &cmd);
    std::optional<QByteArray> answerLzqm(const QByteArray &cmd);
    std::optional<QByteArray> emhRegister(const QByteArray &cmd) const;
    std::optional<QByteArray> answerLgz(const QByteArray &cmd);
    std::optional<QByteArray> answerOf(const QByteArray &cmd);
    // The question next to cmd (the day, block or record after or before it; another register).
    QByteArray neighbour(const QByteArray &cmd, int shift) const;
    QByteArray vdewBlock(const char *code, Secs from, Secs to, int periodMinutes, bool withZero) const;
    QByteArray olderRecord(Secs stamp) const;

    Config m_config;
    Secs m_clockBase = 0;
    qint64 m_tickBase = 0;
    bool m_stopped = false;
    QSet<Secs> m_damaged;
    QSet<qint64> m_gapDays; // days since 1 January 2000
    QList<QByteArray> m_commands;
    std::vector<AnswerFault> m_faults;
    int m_asked[3] = {0, 0, 0}; // questions of each kind so far
};

} // namespace sim
