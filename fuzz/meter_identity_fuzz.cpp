// Any identification message ("/MRV5KMO-1-VP01.62" CR LF and whatever else a line may hold),
// in any readout mode and with any speed options: the work-mode acceptance and the identity
// helpers never read past the text. Checked: the acknowledgement is ACK "0" Z Y CR LF with a
// mode digit Y; Z is the character after the maker's mark (or the higher speed's character);
// the agreed speed is Z's rate, the higher rate or 4800; the model code is one the session
// knows and comes from the text; the firmware numbers are in range; the number and the firmware
// text are taken from the message; the receive parser's copy of the message leads to the same
// kind of acknowledgement; the groups of codes and modes nest.
#include "meter/lzqj_fields.h"
#include "meter/lzqj_types.h"
#include "meter/meter_identity.h"
#include "meter/meter_kinds.h"
#include "meter/receive_parser.h"
#include "meter/work_mode.h"

#include <QDateTime>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

// After every other header: the macro is named check.
#include "fuzz/fuzz_check.h"

using namespace meter;

namespace {

const int HigherBauds[] = {300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 57600, 115200, 0};

const char *const KnownTypes[] = {"KMO",  "xRU",  "xGUN",    "YUT", "OKW",   "VONIR",   "ZETUG", "GWD",
                                  "HN8",  "RX2",  "TVR",     "ZUH", "PELQ",  "BOWH",    "QV1",   "JQ3",
                                  "xWOF", "xDIM", "LZQJ-XC", "EC9", "LZQJ",  "LZQJ(s)", "LZQM",  "LZM",
                                  "ZMD",  "ZFD",  "ZMG",     "ZFG", "ELSTER"};

bool known(const QByteArray &typek)
{
    for (const char *t : KnownTypes) {
        if (typek == t)
            return true;
    }
    return false;
}

// The text in the message that gives a model code.
bool fromHeader(const QByteArray &typek, const QByteArray &h)
{
    if (typek == "KMO")
        return h.contains("KMO") || h.contains("QOJ");
    if (typek == "xRU")
        return h.contains("xRU") || h.contains("UB8");
    if (typek == "LZQJ(s)" || typek == "LZQJ-XC" || typek == "EC9")
        return h.contains("LZQJ");
    if (typek == "LZM")
        return h.contains("EMH") || h.contains("LZM");
    if (typek == "ELSTER")
        return h.contains("ABB");
    return h.contains(typek);
}

// The character after the last of the maker's marks, in the order they are tried.
char speedCharAfterMark(const QByteArray &h)
{
    char z = 0;
    for (const char *mark : {"/EMH", "/MRV", "/LGZ", "/ABB"}) {
        const qsizetype at = h.indexOf(mark);
        if (at >= 0 && at + 4 < h.size())
            z = h.at(at + 4);
    }
    return z;
}

struct Hooks : ReceiveParser::Hooks
{
    void debugLine(const QString &) override {}
    void rawReceived(const QByteArray &) override {}
    bool mbusTelegram(const QByteArray &, int) override { return true; }
};

// The acknowledgement is ACK "0" Z Y CR LF with a mode digit.
void checkAcknowledgement(const LzqjFields &f)
{
    const QByteArray &ack = f.LastCommand;
    check(ack == f.CLOCommand && ack.size() == 6 && ack[0] == ACK && ack[1] == '0' && ack.endsWith("\r\n"));
    check(ack[3] >= '0' && ack[3] <= '9');
}

LzqjFields fieldsFor(const uint8_t *data, const QByteArray &header)
{
    LzqjFields f;
    f.FLZQJMode = TLZQJMode(data[0] % LZQJModeCount);
    const uint8_t flags = data[1];
    f.FWith485 = flags & 1;
    f.FWithCLO = flags & 2;
    f.FWithIrda = flags & 4;
    f.FOPTOHigher = flags & 8;
    f.FModemTransmission = flags & 16;
    f.VDEW = flags & 32;
    f.FMeterType = TLZQJLT((flags >> 6) % 6);
    f.HigherBaud = HigherBauds[data[2] % std::size(HigherBauds)];
    f.FWhatProfile = 1 + (data[2] >> 4) % 3;
    f.NonStandardID = (data[2] & 0x80) ? QByteArray("B") : QByteArray();
    f.FDateFrom = QDate(2021, 3, 1);
    f.FDateTo = f.FDateFrom.addDays(data[3] % 40);
    f.FCyclesBack = data[3] % 7;
    f.Header = header;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const QByteArray h(reinterpret_cast<const char *>(data) + 4, qsizetype(size - 4));

    LzqjFields f = fieldsFor(data, h);
    const bool speedFixedByLine = f.FWith485 || f.FWithCLO || f.FWithIrda || f.FModemTransmission;
    QStringList debug;
    acceptWorkMode(f, QDateTime(QDate(2021, 3, 10), QTime(12, 0)),
                   [&](const QString &l) { debug.append(l); });

    // The acknowledgement.
    checkAcknowledgement(f);
    const char z = f.LastCommand[2];
    check(!f.NonStandardID.isEmpty());
    if (!isOwnSpeedCode(f.typek) && f.FOPTOHigher && !f.FWithIrda) {
        const char higher = speedCharOfBaud(f.HigherBaud);
        check(z == (higher ? higher : f.NonStandardID.at(0)));
    } else {
        check(z == speedCharAfterMark(h));
    }
    if (!speedFixedByLine) {
        if (baudOfSpeedChar(z))
            check(f.NextSpeed == baudOfSpeedChar(z));
        else
            check(f.NextSpeed == (z == f.NonStandardID.at(0) ? f.HigherBaud : 4800));
    }

    // The model and what follows from it.
    check(f.typek.isEmpty() || (known(f.typek) && fromHeader(f.typek, h)));
    check(f.FLZQJMode >= 0 && f.FLZQJMode < LZQJModeCount);
    if (f.IsMeterOBIS)
        check(f.FLZQJMode != lcmTabU1 && f.FLZQJMode != lcmTabU2 && f.FLZQJMode != lcmTabS &&
              f.FLZQJMode != lcmCTabU1 && f.FLZQJMode != lcmCTabU2 && f.FLZQJMode != lcmCTabS);
    check(!f.ReadP02 || f.FHasQualityProfile);
    check(f.IsLZQM == (f.typek == "LZQM"));
    check(f.DataLimit >= 1);
    check(f.FDataList.value(0) == h);

    // The identity helpers on the same message.
    const int soft = GetMRVSoft(f);
    check(soft >= 0 && soft <= 9999);
    check(GetMeterSoftByte(f) <= 99);
    const QByteArray softText = GetMeterSoftStr(f);
    check(softText.size() <= 11 || softText == h);
    if (softText != h && f.typek != "LZM")
        check(h.contains(softText));
    const QByteArray number = GetMeterNumber(f);
    check(h.contains(number) || number == f.VDEWNR);
    const QByteArray type = GetMeterType(f);
    check(type == "QOJ" || type == f.typek || type == "LZM(d)" || type == "LZM(u)");
    const QByteArray between = betweenFirstDashes(h);
    check(h.contains(between) && !between.contains('-'));

    LzqjFields g = fieldsFor(data, h);
    const int generation = GetxRUGeneration(g, h);
    check(generation >= 0 && generation <= 2 && g.IsxRU2 == (generation == 2));
    DetectKMOVersion(g, h);
    check(!g.MRVLatarka || g.FLZQJMode == lcmRRW || g.FLZQJMode == lcmRR || g.FLZQJMode == lcmS);

    // The same message through the adapter.
    LzqjFields a = fieldsFor(data, h);
    a.VDEWNR = h.left(24);
    SetMeterTypek(a, nullptr);
    check(a.typek.isEmpty() || (known(a.typek) && fromHeader(a.typek, h)));
    check(a.FConnected && a.DataLimit >= 1);
    check(a.VDEWNR.isEmpty() || h.left(24).contains(a.VDEWNR));

    // A bus address corrects the family only between the maker's two.
    LzqjFields b = fieldsFor(data, h);
    b.FNo485 = h.left(8);
    const TLZQJLT before = b.FMeterType;
    AdjustMeterType485(b);
    check(b.FMeterType == before ||
          ((before == mtMRV || before == mtMRVOBIS) && (b.FMeterType == mtMRV || b.FMeterType == mtMRVOBIS)));

    // The message as the receive parser takes it from the line while it waits for it.
    LzqjFields r = fieldsFor(data, QByteArray());
    Hooks hooks;
    ReceiveParser parser(r, hooks);
    r.MachineState = ms_WaitForConnectPalkaZapalka;
    r.FNo485 = "12345678";
    parser.feed(h).into(r);
    if (r.GotHeader) {
        const QByteArray &header = r.Header;
        check(header.size() > 4 && header.contains("\r\n"));
        check(header.startsWith("/EMH") || header.startsWith("/MRV") || header.startsWith("/LGZ") ||
              header.startsWith("/ABB"));
        // One message of the received text: from the mark through its own line end (an echo of
        // the request already taken out); a copy or noise after it is no part of it.
        if (!header.startsWith("/LGZ"))
            check(r.SBuffer.text().contains(header) && header.indexOf("\r\n") == header.size() - 2 &&
                  header.size() <= h.size());
        acceptWorkMode(r, QDateTime(QDate(2021, 3, 10), QTime(12, 0)), nullptr);
        checkAcknowledgement(r);
        check(r.typek.isEmpty() || (known(r.typek) && fromHeader(r.typek, header)));
    }

    // The groups of model codes and of modes nest as the session rules expect.
    for (const QByteArray &t : {f.typek, a.typek, h.left(data[3] % 8)}) {
        check(!isNoBccCode(t) || isMakersCode(t));
        check(!isOwnSpeedCode(t) || isMakersCode(t));
        check(!(isZmdFamilyCode(t) && isMakersCode(t)));
        check(containsAny(h, {t.constData()}) == h.contains(t) &&
              startsWithAny(h, {t.constData()}) == h.startsWith(t));
    }
    for (const TLZQJMode m : {TLZQJMode(data[0] % LZQJModeCount), f.FLZQJMode}) {
        check(!isInteractiveMode(m) || (isRegisterMode(m) && isProgrammingMode(m)));
        check(!isObisTableMode(m) || (isProgrammingMode(m) && isPartialBufferMode(m)));
        check(!isPlainTableMode(m) || isReadoutMode(m));
        check(!isReadoutMode(m) || isTableMode(m));
        check(!(isReadoutMode(m) && isProgrammingMode(m)));
    }

    for (int c = 0; c < 256; ++c) {
        const int baud = baudOfSpeedChar(char(c));
        check(baud == 0 || speedCharOfBaud(baud) == char(c));
    }
    return 0;
}
