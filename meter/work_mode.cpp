#include "meter/work_mode.h"

#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/meter_kinds.h"

#include "platform/delphi_format.h"

#include <cmath>

namespace meter {

namespace {

enum class Group { None, Five, FR, RU1, RU2, Tab, TabOBIS, Log };

Group groupOf(TLZQJMode m)
{
    switch (m) {
    case lcm05FR:
    case lcm05CFR: return Group::Five;
    case lcmFR:
    case lcmCFR: return Group::FR;
    case lcmRU1:
    case lcmCRU1: return Group::RU1;
    case lcmRU2:
    case lcmCRU2: return Group::RU2;
    case lcmTabU1:
    case lcmCTabU1:
    case lcmTabU2:
    case lcmCTabU2:
    case lcmTabS:
    case lcmCTabS: return Group::Tab;
    case lcmTabU1OBIS:
    case lcmTabU2OBIS:
    case lcmTabSOBIS: return Group::TabOBIS;
    case lcmLog: return Group::Log;
    default: return Group::None;
    }
}

// Expected readout sizes of one model row by mode group; -1 where the row says nothing.
struct Sizes
{
    int five, fr, ru1, ru2, tab, tabObis, log;
};

void applySizes(LzqjFields &f, const Sizes &s)
{
    int v = -1;
    switch (groupOf(f.FLZQJMode)) {
    case Group::Five: v = s.five; break;
    case Group::FR: v = s.fr; break;
    case Group::RU1: v = s.ru1; break;
    case Group::RU2: v = s.ru2; break;
    case Group::Tab: v = s.tab; break;
    case Group::TabOBIS: v = s.tabObis; break;
    case Group::Log: v = s.log; break;
    case Group::None: break;
    }
    if (v >= 0)
        f.DataLimit = v;
}

void applyDayFormula(LzqjFields &f, int perDay, int table, bool onlineTable)
{
    const TLZQJMode m = f.FLZQJMode;
    const Group g = groupOf(m);
    if (g == Group::FR || g == Group::RU1 || (m == lcm24 && f.ZMDState != 2) ||
        (onlineTable && m == lcmOnlineLGZ))
        f.DataLimit = dayFormula(f, perDay, table);
}

void toFullReadout(LzqjFields &f)
{
    if (f.FLZQJMode == lcm05FR || f.FLZQJMode == lcm05CFR)
        f.FLZQJMode = lcmFR;
}

} // namespace

int baudOfSpeedChar(char z)
{
    static const int rates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    return z >= '0' && z <= '9' ? rates[z - '0'] : 0;
}

char speedCharOfBaud(int baud)
{
    for (char z = '0'; z <= '9'; ++z) {
        if (baudOfSpeedChar(z) == baud)
            return z;
    }
    return 0;
}

int dayFormula(const LzqjFields &f, int perDay, int table)
{
    const int days = int(f.FDateFrom.daysTo(f.FDateTo)) + 1;
    const TLZQJMode m = f.FLZQJMode;
    const Group g = groupOf(m);
    const int profile = int(std::lround(double(days) * perDay));
    if (g == Group::FR)
        return profile + table;
    if (m == lcm24)
        return profile;
    return table;
}

WorkModeAcceptance acceptWorkMode(LzqjFields &f, const QDateTime &now, const DebugSink &debug)
{
    auto log = [&](const QString &line) {
        if (debug)
            debug(line);
    };
    const QByteArray &h = f.Header;
    log(QStringLiteral("Nagłówek: %1\r\n").arg(QString::fromLatin1(h)));
    f.FDataList.append(h);
    f.GotAnswer = false;

    if (h.contains("QOJ")) {
        f.typek = "KMO";
        f.MRVLatarka = true;
    }
    SetIsMeterOBIS(f, h, debug);
    const bool onBus = f.FWith485 || f.FWithCLO;

    // The model tests, in this order; a later match overrides an earlier one.
    if (h.contains("KMO")) {
        DetectKMOVersion(f, h);
        f.typek = "KMO";
        if (f.StaryKMO) {
            log(QStringLiteral("Status: Stary KMO [ms_AcceptWorkMode]"));
            applySizes(f, {-1, 121000, 3010, 173, -1, -1, -1});
        } else if (f.MRV_OBIS) {
            log(QStringLiteral("Status: KMO OBIS [ms_AcceptWorkMode]"));
            applySizes(f, {2552600, 350000, 20025, 3550, 2552600, 2552600, 7800});
        } else {
            log(QStringLiteral("Status: Nowy KMO [ms_AcceptWorkMode]"));
            applySizes(f, {1080060, 75900, 8965, 1897, 1080060, -1, 6150});
        }
    }
    if (h.contains("PELQ")) {
        f.typek = "PELQ";
        f.MRVLatarka = false;
        log(QStringLiteral("Status: Licznik PELQ [ms_AcceptWorkMode]"));
        applySizes(f, {2640000, 544800, 48945, 4150, 2640000, 2640000, 8192});
    }
    if (h.contains("BOWH")) {
        f.typek = "BOWH";
        f.MRVLatarka = !onBus;
        log(QStringLiteral("Status: Licznik BOWH [ms_AcceptWorkMode]"));
        applySizes(f, {1258282, 435500, 45870, 3200, 1258282, 1258282, 7894});
    }
    if (h.contains("QV1")) {
        f.typek = "QV1";
        f.MRVLatarka = !onBus;
        log(QStringLiteral("Status: Licznik QV-1 [ms_AcceptWorkMode]"));
        applySizes(f, {23000000, 850000, 51000, 3700, 23000000, 23000000, 7894});
    }
    if (h.contains("JQ3")) {
        f.typek = "JQ3";
        f.MRVLatarka = !onBus;
        log(QStringLiteral("Status: Licznik JQ-3 [ms_AcceptWorkMode]"));
        applySizes(f, {23000000, 850000, 51000, 3700, 23000000, 23000000, 7894});
    }
    if (h.contains("UB8")) {
        f.typek = "xRU";
        f.MRVLatarka = false;
        log(QStringLiteral("Status: Licznik xRU [ms_AcceptWorkMode]"));
        applySizes(f, {1080311, 72311, 5104, 1648, 1080311, -1, -1});
    }
    if (h.contains("xRU")) {
        f.typek = "xRU";
        f.MRVLatarka = false;
        const int generation = GetxRUGeneration(f, h);
        log(QStringLiteral("Status: Licznik xRU [ms_AcceptWorkMode]"));
        if (generation == 0)
            applySizes(f, {1080311, 289244, 5104, 1648, 1080311, -1, -1});
        else if (generation == 1)
            applySizes(f, {1080311, 72311, 5104, 1648, 1080311, -1, -1});
        else if (f.IsxRU4)
            applySizes(f, {4850900, 251067, 12483, 2175, 4850900, -1, -1});
        else
            applySizes(f, {3829467, 251067, 12483, 2175, 3829467, -1, -1});
    }
    const Sizes xSizes{3829467, 251067, 12483, 2175, 3829467, -1, -1};
    if (h.contains("xWOF")) {
        f.typek = "xWOF";
        f.MRVLatarka = false;
        f.IsxRU2 = f.IsxRUWithQI = true;
        log(QStringLiteral("Status: Licznik xWOF [ms_AcceptWorkMode]"));
        applySizes(f, xSizes);
    }
    if (h.contains("xDIM")) {
        f.typek = "xDIM";
        f.MRVLatarka = false;
        f.IsxRU2 = f.IsxRUWithQI = true;
        log(QStringLiteral("Status: Licznik xDIM [ms_AcceptWorkMode]"));
        applySizes(f, xSizes);
    }
    if (h.contains("xGUN")) {
        f.typek = "xGUN";
        f.IsxRU2 = true;
        f.MRVLatarka = false;
        log(QStringLiteral("Status: Licznik xGUN [ms_AcceptWorkMode]"));
        applySizes(f, xSizes);
    }
    if (h.contains("VONIR")) {
        f.typek = "VONIR";
        f.MRVLatarka = true;
        if (!f.MRV_OBIS)
            applySizes(f, {956589, 133390, 15780, 2270, 956589, -1, 6148});
        else if (GetMRVSoft(f) >= 500)
            applySizes(f, {6004934, 920780, 31900, 4960, 6004934, -1, 4180});
        else
            applySizes(f, {3390000, 347450, 21880, 4020, 3390000, 3390000, 4180});
    }
    if (h.contains("ZETUG")) {
        f.typek = "ZETUG";
        f.MRVLatarka = true;
        if (f.MRV_OBIS)
            applySizes(f, {3390000, 347450, 21880, 4020, 3390000, -1, 4180});
        else
            applySizes(f, {956589, 133390, 15780, 2270, 956589, -1, 6148});
    }
    if (h.contains("GWD")) {
        DetectKMOVersion(f, h);
        f.typek = "GWD";
        applySizes(f, {1080060, 143152, 8650, 1650, 1080060, -1, 6150});
    }
    if (h.contains("HN8")) {
        f.MRVLatarka = true;
        f.typek = "HN8";
        applySizes(f, {987, 987, 987, 987, -1, -1, -1});
    }
    if (h.contains("RX2")) {
        f.MRVLatarka = true;
        f.typek = "RX2";
        applySizes(f, {987, 987, 987, 987, -1, -1, -1});
    }
    if (h.contains("TVR")) {
        DetectKMOVersion(f, h);
        f.typek = "TVR";
        if (f.StaryKMO) {
            log(QStringLiteral("Status: Stary TVR [ms_AcceptWorkMode]"));
            applySizes(f, {-1, 121000, 3010, 173, -1, -1, -1});
        } else if (f.MRV_OBIS) {
            log(QStringLiteral("Status: TVR OBIS [ms_AcceptWorkMode]"));
            if (GetMRVSoft(f) >= 600)
                applySizes(f, {900000, 260000, 7648, 1851, -1, -1, 7833});
            else
                applySizes(f, {688015, 95300, 7600, 2225, -1, -1, -1});
        } else {
            log(QStringLiteral("Status: Nowy TVR [ms_AcceptWorkMode]"));
            applySizes(f, {1080060, 75900, 8965, 1897, -1, -1, -1});
        }
    }
    if (h.contains("ZUH")) {
        f.MRVLatarka = true;
        if (f.FLZQJMode == lcm24)
            f.FLZQJMode = lcmFR;
        f.typek = "ZUH";
        applySizes(f, {-1, 75050, 4941, 1245, -1, -1, -1});
    }
    if (h.contains("EMH")) {
        if (!f.EMHXC && !f.APA) {
            f.MRVLatarka = true;
            if (h.contains("LZQJ"))
                f.typek = h.contains("31.18") ? "LZQJ(s)" : "LZQJ";
            if (h.contains("LZQM"))
                f.typek = "LZQM";
            if (h.contains("LZM") || (!h.contains("LZM") && !h.contains("LZQM") && !h.contains("LZQJ")))
                f.typek = "LZM";
            log(QStringLiteral("Status: EMH MERVANE %1 [ms_AcceptWorkMode]")
                    .arg(QString::fromLatin1(f.typek)));
            static const struct
            {
                const char *code;
                int size;
            } emhSizes[] = {{"LZQJ", 715000}, {"LZQJ(s)", 135300}, {"LZQM", 135300}, {"LZM", 42916}};
            for (const auto &s : emhSizes) {
                if (f.typek == s.code)
                    f.DataLimit = s.size;
            }
        } else if (f.EMHXC) {
            if (h.contains("LZQJ")) {
                f.typek = "LZQJ-XC";
                toFullReadout(f);
                f.MRVLatarka = true;
                applyDayFormula(f, 2900, 4300, false);
            }
            log(QStringLiteral("Status: LZQJ XC [ms_AcceptWorkMode]"));
        } else {
            if (h.contains("LZQJ")) {
                f.typek = "EC9";
                toFullReadout(f);
                f.MRVLatarka = true;
                applyDayFormula(f, 21000, 21000, false);
            }
            log(QStringLiteral("Status: LZQJ EC-9 [ms_AcceptWorkMode]"));
        }
    }
    if (h.contains("YUT")) {
        f.typek = "YUT";
        f.MRVLatarka = true;
        if (f.MRV_OBIS) {
            log(QStringLiteral("Status: Licznik YUT OBIS [ms_AcceptWorkMode]"));
            if (GetMRVSoft(f) < 216)
                applySizes(f, {7069338, 1061904, 29966, 4706, 7069338, -1, 4173});
            else
                applySizes(f, {14950000, 1061904, 29966, 4706, 14950000, -1, 4173});
        } else {
            applySizes(f, {1534750, 274750, 22743, 2739, 1534750, -1, 3300});
        }
    }
    if (h.contains("OKW")) {
        f.typek = "OKW";
        f.MRVLatarka = true;
        log(QStringLiteral("Status: Licznik OKW OBIS [ms_AcceptWorkMode]"));
        applySizes(f, {14950000, 1061904, 29966, 4706, 14950000, -1, 4173});
    }

    if (!isOwnSpeedCode(f.typek)) {
        if (f.FLZQJMode == lcm05FR)
            f.FLZQJMode = lcmFR;
        else if (f.FLZQJMode == lcm05CFR)
            f.FLZQJMode = lcmCFR;
    }
    if ((f.typek == "HN8" || f.typek == "RX2") && f.FLZQJMode >= lcmFR && f.FLZQJMode <= lcm05CFR) {
        f.FDataList.append("28.(" + platform::formatDateTime(QStringLiteral("hh:nn:ss"), now).toLatin1() +
                           ")");
        f.FDataList.append("29.(" + platform::formatDateTime(QStringLiteral("dd-mm-yy"), now).toLatin1() +
                           ")");
    }
    if (h.contains("LGZ") &&
        (h.contains("ZMD") || h.contains("ZFD") || h.contains("ZMG") || h.contains("ZFG"))) {
        f.ZMD = true;
        for (const char *code : {"ZMD", "ZFD", "ZMG", "ZFG"}) {
            if (h.contains(code))
                f.typek = code;
        }
        toFullReadout(f);
        applyDayFormula(f, 2900, 4300, true);
        f.MRVLatarka = true;
    }
    if (h.contains("ABB")) {
        f.ABB = true;
        f.typek = "ELSTER";
        toFullReadout(f);
        applyDayFormula(f, 15000, 15000, false);
        f.MRVLatarka = true;
    }
    if (f.IsMeterOBIS) {
        if (f.FLZQJMode == lcmTabU1 || f.FLZQJMode == lcmCTabU1)
            f.FLZQJMode = lcmTabU1OBIS;
        else if (f.FLZQJMode == lcmTabU2 || f.FLZQJMode == lcmCTabU2)
            f.FLZQJMode = lcmTabU2OBIS;
        else if (f.FLZQJMode == lcmTabS || f.FLZQJMode == lcmCTabS)
            f.FLZQJMode = lcmTabSOBIS;
    }
    f.IsLZQM = f.typek == "LZQM";
    f.FHasQualityProfile = (f.typek == "VONIR" && GetMRVSoft(f) >= 500) ||
                           (f.typek == "YUT" && GetMRVSoft(f) >= 300) || f.typek == "OKW";
    switch (f.FWhatProfile) {
    case 2:
        f.ReadP01 = false;
        f.ReadP02 = f.FHasQualityProfile;
        break;
    case 3:
        f.ReadP01 = true;
        f.ReadP02 = f.FHasQualityProfile;
        break;
    default: f.ReadP01 = true; f.ReadP02 = false;
    }
    log(QStringLiteral("Status: Typ licznika: %1 [ms_AcceptWorkMode]").arg(QString::fromLatin1(f.typek)));

    // The mode character.
    const bool foreign = f.ZMD || f.ABB || f.EMHXC || f.APA;
    char y = '0';
    switch (f.FLZQJMode) {
    case lcmRRW:
    case lcmRR:
    case lcm24:
    case lcmLegalProfile: y = '1'; break;
    case lcmS: y = f.VDEW || f.ZMD || f.IsMeterOBIS ? '1' : '2'; break;
    case lcmFR:
    case lcmCFR:
        // A daily profile read after the table is not part of this readout: the table is
        // reported on its own (`ZMDState` stays 0).
        y = '0';
        f.ZMDBuff.clear();
        break;
    case lcmRU1:
    case lcmCRU1:
    case lcmOnlineLGZ:
        y = f.VDEW ? '2' : '3';
        if (foreign)
            y = '0';
        if (f.IsMeterOBIS)
            y = '6';
        break;
    case lcmRU2:
    case lcmCRU2:
        y = f.VDEW ? '3' : '4';
        if (foreign)
            y = '0';
        if (f.IsMeterOBIS)
            y = '7';
        break;
    case lcm05FR:
    case lcm05CFR: y = f.IsMeterOBIS ? '8' : '5'; break;
    case lcmTabU1:
    case lcmCTabU1: y = '6'; break;
    case lcmTabU2:
    case lcmCTabU2: y = '7'; break;
    case lcmTabS:
    case lcmCTabS: y = '8'; break;
    case lcmTabU1OBIS:
    case lcmTabU2OBIS:
    case lcmTabSOBIS: y = '1'; break;
    case lcmLog: y = '9'; break;
    default: y = '0';
    }
    const TLZQJMode m = f.FLZQJMode;
    if ((f.typek == "KMO" || f.typek == "TVR") && f.StaryKMO &&
        (m == lcmFR || m == lcmCFR || m == lcmRU1 || m == lcmCRU1)) {
        y = '1';
        f.trybkmoa = modeName(m).toLatin1();
        f.FLZQJMode = lcmRR;
    }

    // The speed character: the one after the maker's mark; the last mark in this order wins.
    char z = 0;
    for (const char *mark : {"/EMH", "/MRV", "/LGZ", "/ABB"}) {
        const qsizetype at = h.indexOf(mark);
        if (at >= 0 && at + 4 < h.size())
            z = h.at(at + 4);
    }
    log(QStringLiteral("Status: %1 [ms_AcceptWorkMode]").arg(GetModeStr(f.FLZQJMode)));
    if (f.NonStandardID.isEmpty())
        f.NonStandardID = "A";
    if (!isOwnSpeedCode(f.typek) && f.FOPTOHigher && !f.FWithIrda) {
        const char higher = speedCharOfBaud(f.HigherBaud);
        z = higher ? higher : f.NonStandardID.at(0);
    }
    const QByteArray option = QByteArray(1, ACK) + '0' + z + y;
    log(QStringLiteral("Status: %1 [ms_AcceptWorkMode]").arg(QString::fromLatin1(option)));
    f.LastCommand = f.CLOCommand = option + "\r\n";
    if (!f.FWith485 && !f.FWithCLO && !f.FWithIrda && !f.FModemTransmission) {
        if (baudOfSpeedChar(z))
            f.NextSpeed = baudOfSpeedChar(z);
        else if (z == f.NonStandardID.at(0))
            f.NextSpeed = f.HigherBaud;
        else
            f.NextSpeed = 4800;
    }
    WorkModeAcceptance out;
    out.pauseBeforeAcknowledgement = onBus && f.FMeterType != mtLGZ && f.FMeterType != mtABB &&
                                     f.FMeterType != mtAPA && !f.FModemTransmission && !f.FWithGPRS &&
                                     !f.FWithRadio;
    if (!f.ZMD)
        f.RecievedCounter = 0;
    return out;
}

} // namespace meter
