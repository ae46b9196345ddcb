/*
 * Runs tables of meter readouts through the decoder and compares each resulting record with an
 * expected one. A row gives the model, firmware value, raw text and expected fields; runCases
 * decodes the text, builds the expected record through expectedRecord and setField, and hands both
 * to expectSameRecord. The small text builders add the line or answer endings, so rows can be
 * written without them. Rows do not depend on one another, and a mismatch is reported without
 * ending the run.
 */
#pragma once

// The case tables of the decoder's sections: one readout of one model and firmware, whether the
// decoding is abandoned, and the fields that differ from the presets. Every field of the record
// is compared (NaN equals NaN).

#include "meter/online/online_decoder.h"
#include "meter/online/online_record.h"
#include "online_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace online_test {

using Fields = std::vector<std::pair<std::string_view, double>>;

using onlinetest::dt;
using onlinetest::tod;

// Sets the field `name` ("P0", "U1", "StateQ23", "PPNMin", "DT", ...) of `r`.
inline void setField(meter::TOnlineRec &r, std::string_view name, double v)
{
    // Names without an index are matched whole before the split below, which takes the last
    // character for a digit.
    if (name == "DT") {
        r.DT = v;
        return;
    }
    if (name == "PPNMin") {
        r.PPNMin = static_cast<int>(v);
        return;
    }
    if (name == "PMNMin") {
        r.PMNMin = static_cast<int>(v);
        return;
    }
    if (name == "QPNMin") {
        r.QPNMin = static_cast<int>(v);
        return;
    }
    if (name == "QMNMin") {
        r.QMNMin = static_cast<int>(v);
        return;
    }
    if (name == "CzuM") {
        r.CzuM = static_cast<int>(v);
        return;
    }
    if (name == "CzuP") {
        r.CzuP = static_cast<int>(v);
        return;
    }
    if (name == "PPNVal") {
        r.PPNVal = v;
        return;
    }
    if (name == "PMNVal") {
        r.PMNVal = v;
        return;
    }
    if (name == "QPNVal") {
        r.QPNVal = v;
        return;
    }
    if (name == "QMNVal") {
        r.QMNVal = v;
        return;
    }
    // The last character is the index and the rest the array's name: "StateQ23" gives "StateQ2"
    // and 3, "U1" gives "U" and 1. The name must not be empty, as back() needs a character.
    const std::string_view base = name.substr(0, name.size() - 1);
    const int i = name.back() - '0';
    struct Array
    {
        std::string_view name;
        double *values;
        // The lowest index used in names: phases count from 1, so U1 is stored in values[0], while
        // P0 is stored in P[0].
        int first;
        int size;
    };
    const Array arrays[] = {
        {"P", r.P, 0, 4},
        {"Q", r.Q, 0, 4},
        {"S", r.S, 0, 4},
        {"U", r.U, 1, 3},
        {"I", r.I, 1, 3},
        {"Thd", r.Thd, 1, 3},
        {"ThdI", r.ThdI, 1, 3},
        {"StatePP", r.StatePP, 0, 5},
        {"StatePM", r.StatePM, 0, 5},
        {"StateQP", r.StateQP, 0, 5},
        {"StateQM", r.StateQM, 0, 5},
        {"StateQ1", r.StateQ1, 0, 5},
        {"StateQ2", r.StateQ2, 0, 5},
        {"StateQ3", r.StateQ3, 0, 5},
        {"StateQ4", r.StateQ4, 0, 5},
    };
    for (const Array &a : arrays) {
        if (a.name == base && i >= a.first && i < a.first + a.size) {
            a.values[i - a.first] = v;
            return;
        }
    }
    // Reached by an unknown name or an index outside its array, such as U0 or P4. The failure does
    // not stop the test, and the record stays as it was.
    ADD_FAILURE() << "no field " << name;
}

inline meter::TOnlineRec expectedRecord(const QByteArray &meterNumber, const Fields &fields)
{
    // A new record holds the presets. Fields are set in order, so a name listed twice keeps its
    // last value.
    meter::TOnlineRec r;
    r.Meter_Num = meterNumber;
    for (const auto &[name, value] : fields)
        setField(r, name, value);
    return r;
}

inline bool sameValue(double a, double b)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // The tolerance is 1e-12 up to a magnitude of 1 and relative above it, about 1.2e-9 for
    // 1234.5, so that rounding in scaling or sums does not fail a row.
    return std::fabs(a - b) <= 1e-12 * std::max({1.0, std::fabs(a), std::fabs(b)});
}

// Every field of `actual` equals that of `expected`.
inline void expectSameRecord(const meter::TOnlineRec &actual, const meter::TOnlineRec &expected)
{
    EXPECT_EQ(actual.Meter_Num, expected.Meter_Num);
    EXPECT_TRUE(sameValue(actual.DT, expected.DT)) << "DT " << actual.DT << " expected " << expected.DT;
    EXPECT_EQ(actual.PPNMin, expected.PPNMin);
    EXPECT_EQ(actual.PMNMin, expected.PMNMin);
    EXPECT_EQ(actual.QPNMin, expected.QPNMin);
    EXPECT_EQ(actual.QMNMin, expected.QMNMin);
    EXPECT_EQ(actual.CzuM, expected.CzuM);
    EXPECT_EQ(actual.CzuP, expected.CzuP);
    // `first` only shifts the index in the message: a mismatch in U[0] is reported as U[1], the
    // number the tables use.
    auto same = [](const char *name, const double *a, const double *e, int n, int first) {
        for (int k = 0; k < n; ++k)
            EXPECT_TRUE(sameValue(a[k], e[k]))
                << name << "[" << k + first << "] " << a[k] << " expected " << e[k];
    };
    same("P", actual.P, expected.P, 4, 0);
    same("Q", actual.Q, expected.Q, 4, 0);
    same("S", actual.S, expected.S, 4, 0);
    same("PPNVal", &actual.PPNVal, &expected.PPNVal, 1, 0);
    same("PMNVal", &actual.PMNVal, &expected.PMNVal, 1, 0);
    same("QPNVal", &actual.QPNVal, &expected.QPNVal, 1, 0);
    same("QMNVal", &actual.QMNVal, &expected.QMNVal, 1, 0);
    same("U", actual.U, expected.U, 3, 1);
    same("I", actual.I, expected.I, 3, 1);
    same("Thd", actual.Thd, expected.Thd, 3, 1);
    same("ThdI", actual.ThdI, expected.ThdI, 3, 1);
    same("StatePP", actual.StatePP, expected.StatePP, 5, 0);
    same("StatePM", actual.StatePM, expected.StatePM, 5, 0);
    same("StateQP", actual.StateQP, expected.StateQP, 5, 0);
    same("StateQM", actual.StateQM, expected.StateQM, 5, 0);
    same("StateQ1", actual.StateQ1, expected.StateQ1, 5, 0);
    same("StateQ2", actual.StateQ2, expected.StateQ2, 5, 0);
    same("StateQ3", actual.StateQ3, expected.StateQ3, 5, 0);
    same("StateQ4", actual.StateQ4, expected.StateQ4, 5, 0);
}

inline const QByteArray Number = "12345678"; // the meter number onlinetest::decode gives

// The firmware value serves as both GetMRVSoft and GetMeterSoftByte.
inline meter::online::OnlineDecodeResult decode(const char *typek, int firmware, const QByteArray &text)
{
    return onlinetest::decode(typek, firmware, text, firmware);
}

struct Case
{
    const char *typek;
    int firmware;
    QByteArray text; // lines as the meter sends them
    bool abandoned;
    Fields fields; // what differs from the presets
};

constexpr bool Abandoned = true;

// Ends each line with CR LF.
inline QByteArray lines(std::initializer_list<const char *> ls)
{
    QByteArray s;
    for (const char *l : ls)
        s.append(l).append("\r\n");
    return s;
}
inline QByteArray L(const char *l)
{
    return lines({l});
}
// Lines separated by "\n", each ended by CR LF.
inline QByteArray text(std::string_view ls)
{
    return onlinetest::readout(ls);
}
inline QByteArray pair(const char *importLine, const char *exportLine)
{
    return lines({importLine, exportLine});
}
// LZM answers end with ")" ETX and a block check character.
inline QByteArray answers(std::initializer_list<const char *> ls)
{
    QByteArray s;
    // The 'B' is appended apart because "\x03B" in one literal would be read as a single hex
    // escape. The caller leaves out the closing bracket: "0.8.1(1" becomes "0.8.1(1)", ETX, "B".
    for (const char *l : ls)
        s.append(l).append(")\x03").append('B');
    return s;
}

inline void runCases(const std::vector<Case> &cases)
{
    for (const Case &c : cases) {
        // All rows fail at the same source lines, so the trace is what tells which row it was.
        SCOPED_TRACE(testing::Message() << c.typek << " " << c.firmware << " " << c.text.toStdString());
        const meter::online::OnlineDecodeResult r = decode(c.typek, c.firmware, c.text);
        EXPECT_EQ(r.abandoned, c.abandoned);
        // An abandoned readout must give a wholly default record, meter number included, whatever
        // good lines it held; `fields` is not read then.
        expectSameRecord(r.record, c.abandoned ? meter::TOnlineRec{} : expectedRecord(Number, c.fields));
    }
}

} // namespace online_test
