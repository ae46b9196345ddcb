#include "meter/answer_pairing.h"

#include <QList>

#include <algorithm>
#include <optional>

namespace meter {

namespace {

// The text between prefix and the closing ")" of a command; nothing when it is not that command.
std::optional<QByteArray> argumentOf(const QByteArray &command, const char *prefix)
{
    if (!command.startsWith(prefix) || !command.endsWith(')'))
        return std::nullopt;
    const qsizetype len = qsizetype(qstrlen(prefix));
    return command.mid(len, command.size() - len - 1);
}

bool allDigits(const QByteArray &s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A time stamp of a profile range or block as yymmddhhmm; the leading "0" of the eleven-digit
// form some meters use is dropped. Empty when it is no stamp.
QByteArray rangeStamp(const QByteArray &s)
{
    if (s.size() == 11 && s.at(0) == '0' && allDigits(s))
        return s.mid(1);
    return s.size() == 10 && allDigits(s) ? s : QByteArray();
}

// The meter's refusal or its "no data": "(ERROR)", "(ERR03)", "(ER01)".
bool isRefusal(const QByteArray &answer)
{
    return answer.contains("ERR") || answer.contains("(ER");
}

// The value of the first code(value) in the answer.
QByteArray firstValue(const QByteArray &answer, const QByteArray &code)
{
    const qsizetype at = answer.indexOf(code);
    if (at < 0)
        return {};
    const qsizetype open = at + code.size();
    const qsizetype close = answer.indexOf(')', open);
    return close < 0 ? QByteArray() : answer.mid(open, close - open);
}

// The registers that answer the register questions of the maker's meters and of EMH meters
// (their codes differ from the question). A question answered by one of them may be answered by
// any one (the same question means the older numbering's or the OBIS register, by the meter).
struct RegisterAnswer
{
    const char *question;
    const char *codes[2];
};

const RegisterAnswer kRegisterAnswers[] = {
    {"R1T()", {"0.9.1(", "28.("}},     {"R1C0()", {"133.0.0(", "110.0("}}, {"R1C1()", {"110.1(", nullptr}},
    {"R1C3()", {"133.0.3(", nullptr}}, {"R1C4()", {"110.4(", nullptr}},    {"R1C92()", {"C.51.2(", nullptr}},
    {"R1L()", {"C.1.0(", nullptr}},    {"R1VI()", {"0.6.0(", "27.("}},     {"R1_REG02()", {"28.(", nullptr}},
    {"R1_REG03()", {"29.(", nullptr}}, {"R1_REG04()", {"0.43(", nullptr}},
};

// The lines of records of an answer to a records request: the lines that begin with "(",
// after the optional "232.0(" line.
QList<QByteArray> recordLines(const QByteArray &answer)
{
    QList<QByteArray> out;
    for (const QByteArray &line : answer.split('\n')) {
        const QByteArray l = line.trimmed();
        if (l.startsWith('('))
            out << l;
    }
    return out;
}

// The stamp of a record line: "(yyHHHH)(...)" of the older numbering, "(yymmddhhmm;...)" of an
// LZQM; empty when it has none (an empty slot, a damaged record, an error).
QByteArray recordStamp(const QByteArray &line)
{
    const qsizetype end = line.indexOf(line.contains(';') ? ';' : ')');
    if (end < 2)
        return {};
    const QByteArray s = line.mid(1, end - 1);
    const bool hex = std::all_of(s.begin(), s.end(),
                                 [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); });
    const bool zero = std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; });
    return hex && !zero && s.size() >= 6 ? s : QByteArray();
}

// Whether a records answer is made of records (or is the meter's refusal), not of registers.
bool isRecordsAnswer(const QByteArray &answer)
{
    if (isRefusal(answer))
        return true;
    const QByteArray t = answer.trimmed();
    if (t.startsWith('('))
        return true;
    // The older numbering may put the "232.0(" line in front.
    return t.startsWith("232.0(") && !recordLines(answer).isEmpty();
}

} // namespace

void AnswerPairing::asked(const QByteArray &command)
{
    if (command == m_pending.command && m_pending.tries > 0) {
        ++m_pending.tries;
        return;
    }
    m_pending.command = command;
    ++m_pending.generation;
    m_pending.tries = 1;
}

void AnswerPairing::reset()
{
    m_pending.command.clear();
    m_pending.tries = 0;
    ++m_pending.generation;
    m_ordered = false;
    m_floor.clear();
}

void AnswerPairing::setOrderedRecords(bool ordered)
{
    if (ordered && !m_ordered)
        m_floor.clear();
    m_ordered = ordered;
}

QByteArray AnswerPairing::newestStamp(const QByteArray &answer) const
{
    QByteArray newest;
    for (const QByteArray &line : recordLines(answer)) {
        const QByteArray s = recordStamp(line);
        if (!s.isEmpty() && (newest.isEmpty() || (s.size() == newest.size() && s > newest)))
            newest = s;
    }
    return newest;
}

AnswerPairing::Verdict AnswerPairing::judge(const QByteArray &answer) const
{
    const QByteArray &cmd = m_pending.command;
    const auto verdict = [](bool answers) { return answers ? Verdict::Answers : Verdict::Stale; };

    // A day (or part of one) of a profile asked by its time range.
    for (const char *prefix : {"R5P.01(", "R3P.01(", "R3P.02("}) {
        const auto range = argumentOf(cmd, prefix);
        if (!range)
            continue;
        const QByteArray code = QByteArray(prefix).mid(2, 5); // "P.01(" or "P.02("
        if (!answer.contains(code))
            return verdict(isRefusal(answer) || answer.trimmed().isEmpty() || answer.trimmed() == "()");
        const QList<QByteArray> bounds = range->split(';');
        const QByteArray from = bounds.size() == 2 ? rangeStamp(bounds[0]) : QByteArray();
        const QByteArray to = bounds.size() == 2 ? rangeStamp(bounds[1]) : QByteArray();
        const QByteArray first = rangeStamp(firstValue(answer, code));
        if (from.isEmpty() || to.isEmpty() || first.isEmpty())
            return Verdict::Answers; // nothing to compare
        return verdict(first >= from && first <= to);
    }
    // A day of an EMH LZQJ, asked by its date (twice: from and to).
    if (const auto days = argumentOf(cmd, "R29040(")) {
        if (!answer.contains("P.P("))
            return verdict(isRefusal(answer) || answer.trimmed().isEmpty());
        const QByteArray first = rangeStamp(firstValue(answer, "P.P("));
        if (days->size() != 12 || first.isEmpty())
            return Verdict::Answers;
        return verdict(first.left(6) >= days->left(6) && first.left(6) <= days->mid(6));
    }
    // Records by number.
    if (cmd.startsWith("R1QI(") || cmd.startsWith("R1_REG84(")) {
        if (!isRecordsAnswer(answer))
            return Verdict::Stale;
        if (!m_ordered || isRefusal(answer))
            return Verdict::Answers;
        // A block asks a count of records (hexadecimal, after the ";"): its answer holds as many.
        const QList<QByteArray> parts = argumentOf(cmd, "R1QI(").value_or(QByteArray()).split(';');
        bool ok = false;
        const int count = parts.size() >= 2 ? parts[1].toInt(&ok, 16) : 0;
        if (ok && count > 1 && recordLines(answer).size() != count)
            return Verdict::Stale;
        if (m_floor.isEmpty())
            return Verdict::Answers;
        for (const QByteArray &line : recordLines(answer)) {
            const QByteArray s = recordStamp(line);
            if (s.isEmpty())
                continue;
            // The first stamped record decides: a block of records is in order in itself.
            return verdict(s.size() != m_floor.size() || s > m_floor);
        }
        return Verdict::Answers;
    }
    // Register questions.
    for (const RegisterAnswer &r : kRegisterAnswers) {
        if (cmd != r.question)
            continue;
        if (answer.trimmed().startsWith('('))
            return Verdict::Stale; // records, or a value without its code
        for (const char *code : r.codes) {
            if (code && answer.contains(code))
                return Verdict::Answers;
        }
        return Verdict::Stale;
    }
    // The bounds of an LZQJ's memory and its period: a value in parentheses without a code.
    if (cmd.startsWith("R29001(") || cmd == "R1_lp()") {
        const QByteArray t = answer.trimmed();
        return verdict(t.startsWith('(') && !t.contains("P.P(") && recordLines(answer).size() <= 1);
    }
    // A register read by its own code ("R50.9.1()", "R2C001()", "R5C.1.0()", "R2D110()"): the
    // answer names it.
    if ((cmd.startsWith("R2") || cmd.startsWith("R5") || (cmd.startsWith("R1") && cmd.contains('.'))) &&
        cmd.endsWith("()")) {
        const QByteArray code = cmd.mid(2, cmd.size() - 4);
        return verdict(answer.contains(code + "(") || isRefusal(answer));
    }
    return Verdict::Answers;
}

AnswerPairing::Verdict AnswerPairing::take(const QByteArray &answer)
{
    const Verdict v = judge(answer);
    if (v == Verdict::Answers && m_ordered &&
        (m_pending.command.startsWith("R1QI(") || m_pending.command.startsWith("R1_REG84("))) {
        const QByteArray newest = newestStamp(answer);
        if (!newest.isEmpty())
            m_floor = newest;
    }
    return v;
}

} // namespace meter
