#include "meter/answer_pairing.h"

#include "meter/profile/profile_planning.h"

#include <algorithm>
#include <optional>

namespace meter {

using profile::Stamp;

namespace {

// ---- What an answer holds ----------------------------------------------------------------

bool allDigits(QByteArrayView s)
{
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The text between prefix and the closing ")" of a command; nothing when it is not that command.
std::optional<QByteArray> argumentOf(const QByteArray &command, const char *prefix)
{
    if (!command.startsWith(prefix) || !command.endsWith(')'))
        return std::nullopt;
    const qsizetype len = qsizetype(qstrlen(prefix));
    return command.mid(len, command.size() - len - 1);
}

// A register code as it is compared: without the dot some meters close it with ("28.",
// "0.43.") and without the medium and channel in front of an OBIS code ("1-0:1.8.0").
QByteArray normalCode(QByteArray code)
{
    while (code.endsWith('.'))
        code.chop(1);
    const qsizetype colon = code.lastIndexOf(':');
    if (colon >= 0)
        code = code.mid(colon + 1);
    return code;
}

// One data set of an answer: code(value). A value without a code (a record, a bare value) has
// an empty code.
struct DataSet
{
    QByteArray code;
    QByteArray value;
};

// The data sets of an answer in their order. A code stands whole: it begins at the start of the
// answer, of a line or right after the ")" of the data set before it, and ends at its "(".
QList<DataSet> dataSets(const QByteArray &answer)
{
    QList<DataSet> out;
    qsizetype start = 0;
    for (qsizetype i = 0; i < answer.size(); ++i) {
        const char c = answer.at(i);
        if (c == '\r' || c == '\n' || c == ')') {
            start = i + 1;
        } else if (c == '(') {
            const qsizetype close = answer.indexOf(')', i + 1);
            const qsizetype end = close < 0 ? answer.size() : close;
            out.append({answer.mid(start, i - start).trimmed(), answer.mid(i + 1, end - i - 1)});
            i = end;
            start = end + 1;
        }
    }
    return out;
}

bool namesRegister(const QList<DataSet> &sets, const QByteArray &code)
{
    const QByteArray wanted = normalCode(code);
    return std::any_of(sets.begin(), sets.end(),
                       [&](const DataSet &s) { return !s.code.isEmpty() && normalCode(s.code) == wanted; });
}

// The meter's refusal or its "no data": "(ERROR)", "(ERR03)", "(ER01)".
bool isRefusal(const QByteArray &answer)
{
    return answer.contains("ERR") || answer.contains("(ER");
}

bool isEmptyAnswer(const QByteArray &answer)
{
    const QByteArray t = answer.trimmed();
    return t.isEmpty() || t == "()";
}

// A time stamp of a profile range or block as yymmddhhmm; the leading "0" of the eleven-digit
// form some meters use is dropped. Empty when it is no stamp.
QByteArray rangeStamp(const QByteArray &s)
{
    if (s.size() == 11 && s.at(0) == '0' && allDigits(s))
        return s.mid(1);
    return s.size() == 10 && allDigits(s) ? s : QByteArray();
}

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

// The stamp of a record line: "(yyHHHH)(...)" or "(yyHHHHH)" of the older numbering, a count of
// quarters or minutes of the year; "(yymmddhhmm;...)" of an LZQM. 0 for an empty slot ("()",
// zeros); nothing when the stamp cannot be read (a damaged record, an error).
std::optional<Stamp> recordStamp(const QByteArray &line, bool lzqm)
{
    const qsizetype end = line.indexOf(lzqm && line.contains(';') ? ';' : ')');
    const QByteArray s = end < 1 ? QByteArray() : line.mid(1, end - 1);
    if (s.isEmpty() || std::all_of(s.begin(), s.end(), [](char c) { return c == '0'; }))
        return Stamp(0);
    if (!lzqm)
        return s.size() == 6 || s.size() == 7 ? profile::DecodeProfileStamp(s, s.size() == 7) : std::nullopt;
    if (s.size() != 10 || !allDigits(s))
        return std::nullopt;
    const auto date = profile::dateFromYMD(s.mid(0, 2).toInt(), s.mid(2, 2).toInt(), s.mid(4, 2).toInt());
    const auto time = profile::timeFromHMS(s.mid(6, 2).toInt(), s.mid(8, 2).toInt(), 0);
    if (!date || !time)
        return std::nullopt;
    return profile::stampOf(*date) + *time;
}

// "(hh:nn)(dd-mm-yy)", the bounds of an LZQJ's memory, with or without "P.P" in front.
bool isMemoryBound(const QList<DataSet> &sets)
{
    const auto shape = [](const QByteArray &v, char sep, int size) {
        return v.size() == size && v.at(2) == sep && (size == 5 || v.at(5) == sep);
    };
    return sets.size() == 2 && (sets[0].code.isEmpty() || sets[0].code == "P.P") && sets[1].code.isEmpty() &&
           shape(sets[0].value, ':', 5) && shape(sets[1].value, '-', 8);
}

// The period digit of an LZQJ: "(d)" or "_lp(d)".
bool isPeriodDigit(const QList<DataSet> &sets)
{
    if (sets.size() != 1 || !(sets[0].code.isEmpty() || sets[0].code == "_lp"))
        return false;
    const QByteArray &v = sets[0].value;
    return !v.isEmpty() && v.size() <= 4 && !v.contains(':') && !v.contains('-') && !v.contains(';');
}

// ---- The questions and the answers their steps take ---------------------------------------

enum class Form {
    Registers,    // one of the row's register codes stands whole in the answer
    OwnRegister,  // the register the question names ("R50.9.1()", "R2C001()", "R11.8.0()")
    ProfileRange, // a block of the row's code whose first stamp lies in the range asked, or no data
    ProfileBlock, // a block of the row's code (asked by count or in whole), or no data
    EmhDay,       // a "P.P(" block of the day asked, or no data
    EmhBound,     // "(hh:nn)(dd-mm-yy)", with or without "P.P"
    EmhPeriod,    // "(d)" or "_lp(d)"
    Records,      // record lines: as many as asked, in their place in the ring
    Unnamed,      // any answer but a copy of the one taken for the question before
};

struct Question
{
    const char *text; // the question, or its beginning when prefix is set
    bool prefix;
    Form form;
    const char *codes[4];
};

// Every question the readouts ask, with what their steps take from the answer.
const Question kQuestions[] = {
    // Clock, periods, configuration word, number and version of the maker's meters: the older
    // numbering and the OBIS meters answer one question with their own registers.
    {"R1T()", false, Form::Registers, {"28.", "29.", "0.9.1", "0.9.2"}},
    {"R1C0()", false, Form::Registers, {"110.0", "133.0.0", "C.51.2"}},
    {"R1C92()", false, Form::Registers, {"C.51.2", "133.0.0"}},
    {"R1C1()", false, Form::Registers, {"110.1"}},
    {"R1C3()", false, Form::Registers, {"133.0.3"}},
    {"R1C4()", false, Form::Registers, {"110.4"}},
    {"R1L()", false, Form::Registers, {"C.1.0"}},
    {"R1VI()", false, Form::Registers, {"0.6.0", "0.6.128", "27."}},
    {"R1TP(0)", false, Form::Unnamed, {}},
    // EMH meters: time, date and period registers, the period digit, the memory bounds, day
    // blocks and records.
    {"R1_REG02()", false, Form::Registers, {"28."}},
    {"R1_REG03()", false, Form::Registers, {"29."}},
    {"R1_REG04()", false, Form::Registers, {"0.43"}},
    {"R1_lp()", false, Form::EmhPeriod, {}},
    {"R29001(", true, Form::EmhBound, {}},
    {"R29040(", true, Form::EmhDay, {}},
    {"R1_REG84(", true, Form::Records, {}},
    // The maker's older numbering: records by block and index.
    {"R1QI(", true, Form::Records, {}},
    // Profiles by time range, by count and whole.
    {"R3P.01(", true, Form::ProfileRange, {"P.01"}},
    {"R3P.02(", true, Form::ProfileRange, {"P.02"}},
    {"R5P.01(", true, Form::ProfileRange, {"P.01"}},
    {"R1R(", true, Form::ProfileBlock, {"P.01"}},
    {"R3P.130(", true, Form::ProfileBlock, {"P.130"}},
    {"R3TAB(", true, Form::Unnamed, {}},
    // The /LGZ family's number question is answered by whichever number register it keeps.
    {"R2D110()", false, Form::Registers, {"D110", "C.1.0", "C.90.1", "0.0.0"}},
};

struct Match
{
    Form form = Form::Unnamed;
    QList<QByteArray> codes;
};

// The row of a question: a register whose code the session was given, a row of the table, a
// register read by its own code, or a question whose answer names nothing.
Match matchOf(const QByteArray &cmd, const QHash<QByteArray, QList<QByteArray>> &given)
{
    if (const auto it = given.constFind(cmd); it != given.constEnd())
        return {Form::Registers, *it};
    for (const Question &q : kQuestions) {
        if (q.prefix ? !cmd.startsWith(q.text) : cmd != q.text)
            continue;
        Match m{q.form, {}};
        for (const char *c : q.codes)
            if (c)
                m.codes << c;
        return m;
    }
    // "R1" + an OBIS or older code with dots, "R2"/"R5" + any code: the answer names it.
    const bool own =
        (cmd.startsWith("R2") || cmd.startsWith("R5") || (cmd.startsWith("R1") && cmd.contains('.'))) &&
        cmd.endsWith("()") && cmd.size() > 4;
    if (own)
        return {Form::OwnRegister, {cmd.mid(2, cmd.size() - 4)}};
    return {};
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
    m_floor = 0;
    m_placeFor.clear();
    m_lastCommand.clear();
    m_lastAnswer.clear();
}

void AnswerPairing::setOrderedRecords(bool ordered)
{
    if (ordered && !m_ordered)
        m_floor = 0;
    m_ordered = ordered;
}

void AnswerPairing::expectRecords(const QByteArray &command, const RecordPlace &place)
{
    m_placeFor = command;
    m_place = place;
}

bool AnswerPairing::recordsAnswer(const QByteArray &answer) const
{
    const QByteArray &cmd = m_pending.command;
    if (isRefusal(answer))
        return true;
    const QByteArray t = answer.trimmed();
    // Records, or the older numbering's "232.0(" line in front of them; never a register.
    if (!t.startsWith('(') && !(t.startsWith("232.0(") && !recordLines(answer).isEmpty()))
        return false;
    const bool lzqm = cmd.startsWith("R1_REG84(");
    const QList<QByteArray> lines = recordLines(answer);
    // As many records as were asked: one by number, or a block's count (hexadecimal, after the
    // ";"; a count of 0 asks a single record).
    qsizetype asked = 1;
    if (!lzqm) {
        const QList<QByteArray> parts = argumentOf(cmd, "R1QI(").value_or(QByteArray()).split(';');
        bool ok = false;
        const int count = parts.size() >= 2 ? parts[1].toInt(&ok, 16) : 0;
        asked = ok ? std::max(count, 1) : lines.size();
    }
    if (lines.size() != asked)
        return false;
    const bool placed = m_placeFor == cmd && m_place.periodSeconds > 0;
    Stamp before = m_ordered ? m_floor : 0;
    for (qsizetype k = 0; k < lines.size(); ++k) {
        const auto s = recordStamp(lines[k], lzqm);
        if (!s || *s == 0)
            continue; // an empty slot or a damaged stamp: nothing to place it by
        // Not newer than its place in the ring allows.
        if (placed && *s > m_place.newestOfLast - (lines.size() - 1 - k) * m_place.periodSeconds)
            return false;
        // In order: newer than every record taken before it.
        if (m_ordered && before != 0 && *s <= before)
            return false;
        before = *s;
    }
    return true;
}

AnswerPairing::Verdict AnswerPairing::judge(const QByteArray &answer) const
{
    const QByteArray &cmd = m_pending.command;
    const auto verdict = [](bool answers) { return answers ? Verdict::Answers : Verdict::Stale; };
    const Match m = matchOf(cmd, m_registerCodes);
    const QList<DataSet> sets = dataSets(answer);
    // An answer that names nothing may still be the copy of the one taken before.
    const bool copyOfTheLast = !m_lastCommand.isEmpty() && m_lastCommand != cmd && answer == m_lastAnswer;

    switch (m.form) {
    case Form::Registers:
        if (answer.trimmed().startsWith('('))
            return Verdict::Stale; // records, a refusal, or a value without its code
        return verdict(std::any_of(m.codes.begin(), m.codes.end(),
                                   [&](const QByteArray &c) { return namesRegister(sets, c); }));
    case Form::OwnRegister: return verdict(namesRegister(sets, m.codes.value(0)) || isRefusal(answer));
    case Form::ProfileRange: {
        const QByteArray code = m.codes.value(0);
        if (sets.isEmpty() || normalCode(sets[0].code) != code)
            return verdict(isRefusal(answer) || isEmptyAnswer(answer));
        const auto range = argumentOf(cmd, cmd.left(cmd.indexOf('(') + 1).constData());
        const QList<QByteArray> bounds = range.value_or(QByteArray()).split(';');
        const QByteArray from = bounds.size() == 2 ? rangeStamp(bounds[0]) : QByteArray();
        const QByteArray to = bounds.size() == 2 ? rangeStamp(bounds[1]) : QByteArray();
        const QByteArray first = rangeStamp(sets[0].value);
        if (from.isEmpty() || to.isEmpty() || first.isEmpty())
            return Verdict::Answers; // nothing to compare
        return verdict(first >= from && first <= to);
    }
    case Form::ProfileBlock:
        if (!sets.isEmpty() && normalCode(sets[0].code) == m.codes.value(0))
            return Verdict::Answers;
        return verdict(isRefusal(answer) || isEmptyAnswer(answer));
    case Form::EmhDay: {
        if (sets.isEmpty() || sets[0].code != "P.P")
            return verdict(isRefusal(answer) || isEmptyAnswer(answer));
        // The block's stamp: the day alone (yymmdd) or the day and time (yymmddhhmm).
        const QByteArray stamp = sets[0].value;
        const QByteArray days = argumentOf(cmd, "R29040(").value_or(QByteArray());
        const bool readable = allDigits(stamp) && (stamp.size() == 6 || stamp.size() == 10);
        if (days.size() != 12 || !readable)
            return Verdict::Answers; // nothing to compare
        const QByteArray day = stamp.left(6);
        return verdict(day >= days.left(6) && day <= days.mid(6));
    }
    case Form::EmhBound: return verdict(isMemoryBound(sets) && !copyOfTheLast);
    case Form::EmhPeriod: return verdict(isPeriodDigit(sets) && !copyOfTheLast);
    case Form::Records: return verdict(recordsAnswer(answer));
    case Form::Unnamed: return verdict(!copyOfTheLast);
    }
    return Verdict::Answers;
}

AnswerPairing::Verdict AnswerPairing::take(const QByteArray &answer)
{
    const Verdict v = judge(answer);
    if (v != Verdict::Answers)
        return v;
    m_lastCommand = m_pending.command;
    m_lastAnswer = answer;
    const bool lzqm = m_pending.command.startsWith("R1_REG84(");
    if (m_ordered && (lzqm || m_pending.command.startsWith("R1QI("))) {
        for (const QByteArray &line : recordLines(answer)) {
            const auto s = recordStamp(line, lzqm);
            if (s && *s > m_floor)
                m_floor = *s;
        }
    }
    return v;
}

} // namespace meter
