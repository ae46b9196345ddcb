// The family rows: what they say agrees with the online sections and the identification table,
// the groups the session rules ask for, and the profile readout each family takes.
#include "meter/families/meter_families.h"
#include "meter/identifications.h"
#include "meter/online/online_decoder.h"
#include "meter/online/online_rows.h"
#include "meter/profile_readout.h"

#include <QSet>
#include <QStringList>

#include <gtest/gtest.h>

using namespace meter;
using namespace meter::families;

namespace {

// Compares the family table with the tables that refer to it and with the functions that read it.
// Rows are found by code through familyOf and held against the online sections, in both
// directions, and against the identification rows. The trait test turns each listed trait bit into
// the string of codes that carry it. The last two tests fill LzqjFields by hand and ask which
// profile readout follows from the code and the marks, and what the firmware version in the header
// changes.
QByteArray bytes(std::string_view s)
{
    return QByteArray(s.data(), qsizetype(s.size()));
}

} // namespace

TEST(MeterFamilies, CodesAndRanksAreUnique)
{
    QSet<QByteArray> codes;
    QSet<int> ranks;
    for (const MeterFamily &f : meterFamilies()) {
        EXPECT_FALSE(codes.contains(bytes(f.code))) << f.code;
        codes.insert(bytes(f.code));
        // Several rows may hold rank 0; the positive ranks alone have to differ.
        if (f.adapterRank > 0) {
            EXPECT_FALSE(ranks.contains(f.adapterRank)) << f.code;
            ranks.insert(f.adapterRank);
        }
        // Compares addresses, not contents: familyOf has to return the very row that
        // meterFamilies() holds, so both must work on the same lasting storage.
        EXPECT_EQ(familyOf(bytes(f.code)), &f);
    }
    // The code is matched exactly: lower case, a trailing blank or an empty text finds no row.
    EXPECT_EQ(familyOf("kmo"), nullptr);
    EXPECT_EQ(familyOf("KMO "), nullptr);
    EXPECT_EQ(familyOf(""), nullptr);
}

TEST(MeterFamilies, OnlineSectionsAgreeWithTheDecoder)
{
    for (const MeterFamily &f : meterFamilies()) {
        const online::TOnlineSection *s = online::findOnlineSection(bytes(f.code));
        // A family whose code no section lists must hold 0 here.
        EXPECT_EQ(s ? s->No : 0, f.onlineSection) << f.code;
    }
    for (const online::TOnlineSection &s : online::onlineSections()) {
        for (std::string_view code : s.Codes) {
            if (code.empty())
                continue;
            const MeterFamily *f = familyOf(bytes(code));
            // Ends the test on a missing row, because the next line reads through f.
            ASSERT_NE(f, nullptr) << code;
            EXPECT_EQ(f->onlineSection, s.No) << code;
        }
    }
}

TEST(MeterFamilies, EveryIdentifiedCodeHasARow)
{
    for (const Identification &row : identifications()) {
        if (!row.family.empty()) {
            EXPECT_NE(familyOf(bytes(row.family)), nullptr) << row.match;
        }
        // Exactly one of the two is set: a row with a family has no special, and a row without a
        // family must have one.
        EXPECT_NE(row.family.empty(), row.special == nullptr) << row.match;
    }
}

TEST(MeterFamilies, TraitsNameTheirModels)
{
    // The codes stand in the order of the table's rows, so moving a row breaks a string here just
    // as adding a trait to a family does.
    const std::pair<Trait, const char *> cases[] = {
        {ClockLines, "HN8 RX2"},
        {OldNumbering, "KMO TVR"},
        {DashedNumber, "LZQJ LZQJ(s) LZQM"},
        {LzmModel, "LZM"},
        {LgzModel, "ZMD ZFD ZMG ZFG"},
        {LzqmProfile, "LZQJ(s) LZQM"},
        {LzqmTiming, "LZQM"},
        {SlowTimeWrite, "KMO GWD HN8 RX2 TVR ZUH"},
        {ProfileTariffC1, "YUT OKW"},
        {ProfileC92, "QV1 JQ3"},
        {PasswordInU, "KMO"},
        {ProfileTimeFirst, "KMO"},
        {Firmware208, "YUT"},
        {LzqjProfile, "LZQJ"},
        {ProfileMark0401, "KMO xRU xWOF xDIM xGUN GWD TVR"},
        {ShortObisNumber, "OKW"},
    };
    for (const auto &[trait, expected] : cases) {
        QStringList got;
        for (const MeterFamily &f : meterFamilies()) {
            if (f.traits & trait)
                got << QString::fromLatin1(bytes(f.code));
        }
        EXPECT_EQ(got.join(QLatin1Char(' ')).toStdString(), expected);
    }
    EXPECT_FALSE(familyHas("QOJ", MakersCode));
}

TEST(MeterFamilies, ProfileReadoutOfTheConnectedMeter)
{
    struct Case
    {
        const char *typek;
        bool obis, abb, zmd, xc, apa;
        ProfileReadout expected;
    };
    using P = ProfileReadout;
    // The order of choice shows in pairs of cases: the OBIS mark turns both KMO and LZQJ to Obis,
    // while LZM stays Lzqm although its xc mark is set.
    const Case cases[] = {
        {"KMO", false, false, false, false, false, P::Kmo},
        {"KMO", true, false, false, false, false, P::Obis},
        {"LZQJ", true, false, false, false, false, P::Obis},
        {"LZQJ", false, false, false, false, false, P::Lzqm},
        {"LZQJ(s)", false, false, false, false, false, P::Lzqm},
        {"LZQM", false, false, false, false, false, P::Lzqm},
        {"LZM", false, false, false, true, false, P::Lzqm},
        {"ZMD", false, false, true, false, false, P::ClockFirst},
        {"ELSTER", false, true, false, false, false, P::ClockFirst},
        {"LZQJ-XC", false, false, false, true, false, P::ClockFirst},
        {"EC9", false, false, false, false, true, P::ClockFirst},
        // The marks decide for a code without its own readout.
        {"ZMD", false, false, false, false, false, P::Kmo},
        {"", false, false, false, false, false, P::Kmo},
        {"", false, true, false, false, false, P::ClockFirst},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.typek);
        LzqjFields f;
        f.typek = k.typek;
        f.MRV_OBIS = k.obis;
        f.ABB = k.abb;
        f.ZMD = k.zmd;
        f.EMHXC = k.xc;
        f.APA = k.apa;
        EXPECT_EQ(profileReadoutOf(f), k.expected);
    }
}

TEST(MeterFamilies, ProfileByFirmware)
{
    struct Case
    {
        const char *header;
        bool without, dailyCycles;
    };
    // The cases sit on both sides of each limit. For TVR, 04.99 gives neither answer, 05.00 and
    // 05.99 mean no profile, and 06.00 means daily cycles. KMO gives neither at 05.50 or 06.50, so
    // the version alone does not decide.
    const Case cases[] = {
        {"/MRV5TVR-1-VP04.99\r\n", false, false}, {"/MRV5TVR-1-VP05.00\r\n", true, false},
        {"/MRV5TVR-1-VP05.99\r\n", true, false},  {"/MRV5TVR-1-VP06.00\r\n", false, true},
        {"/MRV5KMO-1-VP05.50\r\n", false, false}, {"/MRV5KMO-1-VP06.50\r\n", false, false},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.header);
        LzqjFields f;
        f.Header = k.header;
        // Skips the five characters "/MRV5" and takes the three of the code, "TVR" or "KMO".
        f.typek = QByteArray(k.header).mid(5, 3);
        EXPECT_EQ(withoutProfile(f), k.without);
        EXPECT_EQ(obisProfileInDailyCycles(f), k.dailyCycles);
    }
}
