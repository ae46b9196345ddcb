/*
 * Turns short texts into decoder input and reads the decoded record back, for tests of the online
 * decoder. A test makes a CR LF readout from its lines, hands it to decode with a type code and a
 * software number, then looks up single fields by name or checks that the whole record still holds
 * its presets. Expected dates and times are built as days and fractions of a day. No state is
 * shared between calls.
 */
#pragma once

#include "meter/online/online_decoder.h"

#include <QByteArray>
#include <QDate>

#include <cmath>
#include <string>
#include <string_view>

namespace onlinetest {

inline constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Lines separated by "\n" become a readout whose every line ends in CR LF.
inline QByteArray readout(std::string_view lines)
{
    QByteArray out;
    std::size_t from = 0;
    // The bound is <= so that the empty piece after a final "\n" still becomes a line: "a\n" gives
    // "a", CR LF and one more CR LF, and an empty text gives a single CR LF. The loop ends at the
    // break.
    while (from <= lines.size()) {
        const std::size_t nl = lines.find('\n', from);
        const std::size_t end = nl == std::string_view::npos ? lines.size() : nl;
        out += QByteArray(lines.data() + from, static_cast<qsizetype>(end - from)) + "\r\n";
        if (nl == std::string_view::npos)
            break;
        from = nl + 1;
    }
    return out;
}

inline meter::online::OnlineDecodeResult decode(const char *typek, int mrv, const QByteArray &text,
                                                int softByte = 0)
{
    meter::online::OnlineDecodeInput in;
    in.text = text;
    in.typek = typek;
    in.mrvSoft = mrv;
    in.softByte = softByte;
    in.meterNumber = "12345678";
    return meter::online::DecodeOnlineText(in);
}

// Days since 30 December 1899, with the time of day as the fraction.
inline double dt(int y, int m, int d, int hh = 0, int mm = 0, int ss = 0)
{
    // For example 1 January 1900 at noon is 2 days and 43200 / 86400, so 2.5.
    return QDate(1899, 12, 30).daysTo(QDate(y, m, d)) + (hh * 3600 + mm * 60 + ss) / 86400.0;
}
inline double tod(int hh, int mm, int ss)
{
    return (hh * 3600 + mm * 60 + ss) / 86400.0;
}

// A field of the record by its name as the tables write it: "P[0]", "U[1]", "StateQ1[4]", "CzuM".
inline double field(const meter::TOnlineRec &r, std::string_view name)
{
    std::string_view base = name;
    int index = 0;
    if (const auto b = name.find('['); b != std::string_view::npos) {
        base = name.substr(0, b);
        index = name[b + 1] - '0';
    }
    // Takes off the number at which the written names start, so "U[1]" reads a[0] while "P[1]"
    // reads a[1].
    const auto at = [&](const double *a, int first) { return a[index - first]; };
    if (base == "DT")
        return r.DT;
    if (base == "P")
        return at(r.P, 0);
    if (base == "Q")
        return at(r.Q, 0);
    if (base == "S")
        return at(r.S, 0);
    if (base == "U")
        return at(r.U, 1);
    if (base == "I")
        return at(r.I, 1);
    if (base == "PPNMin")
        return r.PPNMin;
    if (base == "PMNMin")
        return r.PMNMin;
    if (base == "QPNMin")
        return r.QPNMin;
    if (base == "QMNMin")
        return r.QMNMin;
    if (base == "PPNVal")
        return r.PPNVal;
    if (base == "PMNVal")
        return r.PMNVal;
    if (base == "QPNVal")
        return r.QPNVal;
    if (base == "QMNVal")
        return r.QMNVal;
    if (base == "CzuM")
        return r.CzuM;
    if (base == "CzuP")
        return r.CzuP;
    if (base == "StatePP")
        return at(r.StatePP, 0);
    if (base == "StatePM")
        return at(r.StatePM, 0);
    if (base == "StateQP")
        return at(r.StateQP, 0);
    if (base == "StateQM")
        return at(r.StateQM, 0);
    if (base == "StateQ1")
        return at(r.StateQ1, 0);
    if (base == "StateQ2")
        return at(r.StateQ2, 0);
    if (base == "StateQ3")
        return at(r.StateQ3, 0);
    if (base == "StateQ4")
        return at(r.StateQ4, 0);
    // An unknown name gives a value no test is likely to expect, so a misspelt name fails its
    // comparison.
    return -12345;
}

// True when every field holds its preset (Meter_Num aside).
inline bool allPresets(const meter::TOnlineRec &r)
{
    // A default record supplies the expected arrays, while the single values are compared with
    // literals.
    const meter::TOnlineRec p;
    auto same = [](const double *a, const double *b, int n) {
        // Two NaNs count as equal here, because a plain != would report every NaN preset as
        // changed.
        for (int i = 0; i < n; ++i)
            if (!(std::isnan(a[i]) && std::isnan(b[i])) && a[i] != b[i])
                return false;
        return true;
    };
    return r.DT == 0 && same(r.P, p.P, 4) && same(r.Q, p.Q, 4) && same(r.S, p.S, 4) && r.PPNMin == -1 &&
           r.PMNMin == -1 && r.QPNMin == -1 && r.QMNMin == -1 && std::isnan(r.PPNVal) &&
           std::isnan(r.PMNVal) && std::isnan(r.QPNVal) && std::isnan(r.QMNVal) && same(r.U, p.U, 3) &&
           same(r.I, p.I, 3) && same(r.Thd, p.Thd, 3) && same(r.ThdI, p.ThdI, 3) && r.CzuM == -1 &&
           r.CzuP == -1 && same(r.StatePP, p.StatePP, 5) && same(r.StatePM, p.StatePM, 5) &&
           same(r.StateQP, p.StateQP, 5) && same(r.StateQM, p.StateQM, 5) && same(r.StateQ1, p.StateQ1, 5) &&
           same(r.StateQ2, p.StateQ2, 5) && same(r.StateQ3, p.StateQ3, 5) && same(r.StateQ4, p.StateQ4, 5);
}

} // namespace onlinetest
