/*
 * Turns a meter's identification message and the user's settings into the option select message
 * and the next line speed. acceptWorkMode drives it: the model is identified in stages, the
 * readout mode is corrected for that model, the profiles are chosen, and only then are the mode
 * and speed characters worked out. All steps share one LzqjFields record and read what earlier
 * steps wrote there, so their order matters.
 */
#include "meter/work_mode.h"

#include "meter/families/meter_families.h"
#include "meter/identifications.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/meter_kinds.h"

#include "platform/delphi_format.h"

namespace meter {

using families::familyHas;
using families::familyOf;

namespace {

void logLine(const DebugSink &debug, const QString &line)
{
    if (debug)
        debug(line);
}

// After the maker's models: a model without its own speed character reads the full table, and
// the models that keep no clock of their own get the computer's clock lines.
void makersCorrections(LzqjFields &f, const QDateTime &now)
{
    if (!isOwnSpeedCode(f.typek)) {
        if (f.FLZQJMode == lcm05FR)
            f.FLZQJMode = lcmFR;
        else if (f.FLZQJMode == lcm05CFR)
            f.FLZQJMode = lcmCFR;
    }
    // The range test relies on the enumerators from lcmFR to lcm05CFR standing together in that
    // order. In the formats below nn means minutes and mm the month, giving for example
    // 28.(13:05:09).
    if (familyHas(f.typek, families::ClockLines) && f.FLZQJMode >= lcmFR && f.FLZQJMode <= lcm05CFR) {
        f.FDataList.append("28.(" + platform::formatDateTime(QStringLiteral("hh:nn:ss"), now).toLatin1() +
                           ")");
        f.FDataList.append("29.(" + platform::formatDateTime(QStringLiteral("dd-mm-yy"), now).toLatin1() +
                           ")");
    }
}

// An OBIS meter reads its tables in the OBIS table modes.
void toObisTableMode(LzqjFields &f)
{
    if (!f.IsMeterOBIS)
        return;
    if (f.FLZQJMode == lcmTabU1 || f.FLZQJMode == lcmCTabU1)
        f.FLZQJMode = lcmTabU1OBIS;
    else if (f.FLZQJMode == lcmTabU2 || f.FLZQJMode == lcmCTabU2)
        f.FLZQJMode = lcmTabU2OBIS;
    else if (f.FLZQJMode == lcmTabS || f.FLZQJMode == lcmCTabS)
        f.FLZQJMode = lcmTabSOBIS;
}

void chooseProfiles(LzqjFields &f)
{
    const families::MeterFamily *family = familyOf(f.typek);
    f.IsLZQM = familyHas(f.typek, families::LzqmTiming);
    // A negative qualityFrom means the family has no quality profile at any software number. The
    // family pointer is tested first because an unlisted model has none.
    f.FHasQualityProfile = family && family->qualityFrom >= 0 && GetMRVSoft(f) >= family->qualityFrom;
    // Value 2 asks for the quality profile alone, so a meter without one gets neither flag; 3 asks
    // for both, and other values for P01 alone.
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
}

// The mode character of the option select message.
char modeCharacter(const LzqjFields &f)
{
    const bool foreign = f.ZMD || f.ABB || f.EMHXC || f.APA;
    // In the chained choices the first true condition wins: for lcmRU1 an OBIS meter gets '6' even
    // if it is also foreign or VDEW.
    switch (f.FLZQJMode) {
    case lcmRRW:
    case lcmRR:
    case lcm24:
    case lcmLegalProfile: return '1';
    case lcmS: return f.VDEW || f.ZMD || f.IsMeterOBIS ? '1' : '2';
    case lcmFR:
    case lcmCFR: return '0';
    case lcmRU1:
    case lcmCRU1:
    case lcmOnlineLGZ: return f.IsMeterOBIS ? '6' : foreign ? '0' : f.VDEW ? '2' : '3';
    case lcmRU2:
    case lcmCRU2: return f.IsMeterOBIS ? '7' : foreign ? '0' : f.VDEW ? '3' : '4';
    case lcm05FR:
    case lcm05CFR: return f.IsMeterOBIS ? '8' : '5';
    case lcmTabU1:
    case lcmCTabU1: return '6';
    case lcmTabU2:
    case lcmCTabU2: return '7';
    case lcmTabS:
    case lcmCTabS: return '8';
    case lcmTabU1OBIS:
    case lcmTabU2OBIS:
    case lcmTabSOBIS: return '1';
    case lcmLog: return '9';
    default: return '0';
    }
}

// The speed character: the one after the maker's mark (the last mark in this order wins), or
// the higher speed asked for an optical head.
char speedCharacter(const LzqjFields &f)
{
    // Each mark is four characters long, so the speed character sits at offset 4: "/EMH5" gives
    // '5'. The size test covers a header that ends right after the mark.
    char z = 0;
    for (const char *mark : {"/EMH", "/MRV", "/LGZ", "/ABB"}) {
        const qsizetype at = f.Header.indexOf(mark);
        if (at >= 0 && at + 4 < f.Header.size())
            z = f.Header.at(at + 4);
    }
    if (!isOwnSpeedCode(f.typek) && f.FOPTOHigher && !f.FWithIrda) {
        const char higher = speedCharOfBaud(f.HigherBaud);
        z = higher ? higher : f.NonStandardID.at(0);
    }
    return z;
}

} // namespace

// The digit is the position in the table: '5' gives 9600 and '6' gives 19200.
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

WorkModeAcceptance acceptWorkMode(LzqjFields &f, const QDateTime &now, const DebugSink &debug)
{
    const QByteArray &h = f.Header;
    logLine(debug, QStringLiteral("Nagłówek: %1\r\n").arg(QString::fromLatin1(h)));
    f.FDataList.append(h);
    f.GotAnswer = false;

    families::identify(f, families::Stage::BeforeObis, debug);
    SetIsMeterOBIS(f, h, debug);
    families::identify(f, families::Stage::Models, debug);
    makersCorrections(f, now);
    families::identify(f, families::Stage::OtherMakers, debug);
    toObisTableMode(f);
    chooseProfiles(f);
    logLine(debug,
            QStringLiteral("Status: Typ licznika: %1 [ms_AcceptWorkMode]").arg(QString::fromLatin1(f.typek)));

    char y = modeCharacter(f);
    const TLZQJMode m = f.FLZQJMode;
    // A daily profile read after the table is not part of this readout: the table is reported on
    // its own (`ZMDState` stays `ZmdStep::Plain`).
    if (m == lcmFR || m == lcmCFR)
        f.ZMDBuff.clear();
    // This must follow modeCharacter, whose answer it overrides. The mode first asked for survives
    // as a name in trybkmoa, taken from m because FLZQJMode becomes lcmRR.
    if (familyHas(f.typek, families::OldNumbering) && f.StaryKMO &&
        (m == lcmFR || m == lcmCFR || m == lcmRU1 || m == lcmCRU1)) {
        y = '1';
        f.trybkmoa = modeName(m).toLatin1();
        f.FLZQJMode = lcmRR;
    }
    logLine(debug, QStringLiteral("Status: %1 [ms_AcceptWorkMode]").arg(GetModeStr(f.FLZQJMode)));
    // speedCharacter and the speed choice below read the first character, so the string must not
    // be empty.
    if (f.NonStandardID.isEmpty())
        f.NonStandardID = "A";
    const char z = speedCharacter(f);
    // With speed '5' and mode '0' the message is ACK followed by 050, then CR LF.
    const QByteArray option = QByteArray(1, ACK) + '0' + z + y;
    logLine(debug, QStringLiteral("Status: %1 [ms_AcceptWorkMode]").arg(QString::fromLatin1(option)));
    f.LastCommand = f.CLOCommand = option + "\r\n";
    // On the other links NextSpeed keeps its value. Here a digit sets its own rate; a HigherBaud
    // of 7200 has no digit, so the NonStandardID character is sent and NextSpeed becomes 7200.
    if (!f.FWith485 && !f.FWithCLO && !f.FWithIrda && !f.FModemTransmission) {
        if (baudOfSpeedChar(z))
            f.NextSpeed = baudOfSpeedChar(z);
        else if (z == f.NonStandardID.at(0))
            f.NextSpeed = f.HigherBaud;
        else
            f.NextSpeed = 4800;
    }
    const bool onBus = f.FWith485 || f.FWithCLO;
    WorkModeAcceptance out;
    out.pauseBeforeAcknowledgement = onBus && !meterTypeRow(f.FMeterType).foreign && !f.FModemTransmission &&
                                     !f.FWithGPRS && !f.FWithRadio;
    if (!f.ZMD)
        f.RecievedCounter = 0;
    return out;
}

} // namespace meter
