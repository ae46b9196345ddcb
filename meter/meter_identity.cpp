/*
 * Turns a meter's identification message into its number, firmware, model code and model flags,
 * all kept in the shared LzqjFields. The getters leave the fields unchanged and work from values
 * such as Header, typek and vLZM, so those must be set first; GetMRVSoft and GetMeterSoftByte both
 * build on GetMeterSoftStr. For a meter behind an adapter, SetMeterTypek picks the model code,
 * decides the OBIS flags, lets other makers' models replace the code and then sizes the readout.
 * The order matters: the firmware lookup depends on typek, and the size on both typek and the OBIS
 * flag.
 */
#include "meter/meter_identity.h"

#include "meter/families/meter_families.h"

#include <initializer_list>

namespace meter {

namespace {

// Drops everything up to and including the first "-" (nothing when there is none).
QByteArray afterFirstDash(const QByteArray &text)
{
    // indexOf gives -1 without a dash, so mid starts at 0 and returns the whole text.
    return text.mid(text.indexOf('-') + 1);
}

// Two characters as a decimal number.
bool twoDigits(const QByteArray &text, int *value)
{
    if (text.size() != 2)
        return false;
    bool ok = false;
    *value = text.toInt(&ok);
    // toInt also accepts a sign, so "+5" would pass as a number; testing the first character keeps
    // such texts out.
    return ok && text.at(0) >= '0' && text.at(0) <= '9';
}

using families::familyHas;
using families::MeterFamily;

bool isEmhModel(const QByteArray &typek)
{
    return familyHas(typek, families::DashedNumber);
}

bool isLzm(const QByteArray &typek)
{
    return familyHas(typek, families::LzmModel);
}

// The adapter's identification: the family of the highest rank the message names.
const MeterFamily *adapterFamily(const QByteArray &header)
{
    const MeterFamily *found = nullptr;
    for (const MeterFamily &family : families::meterFamilies()) {
        // Rows with rank 0 or less take no part. The comparison is strict, so of two equal ranks
        // the earlier row stays.
        if (family.adapterRank > 0 && header.contains(family.codeText()) &&
            (!found || family.adapterRank > found->adapterRank))
            found = &family;
    }
    return found;
}

} // namespace

QByteArray betweenFirstDashes(const QByteArray &text)
{
    const QByteArray rest = afterFirstDash(text);
    const qsizetype dash = rest.indexOf('-');
    return dash < 0 ? QByteArray() : rest.left(dash);
}

QByteArray GetMeterNumber(const LzqjFields &f)
{
    if (f.ZMD || f.ABB || f.MRV_OBIS || f.EMHXC || f.APA)
        return f.VDEWNR;
    const QByteArray &h = f.Header;
    if (h.contains("/MRV"))
        return betweenFirstDashes(h);
    if (h.contains("/EMH")) {
        if (isEmhModel(f.typek))
            return betweenFirstDashes(h);
        if (isLzm(f.typek)) {
            if (h.contains('-')) {
                const QByteArray rest = afterFirstDash(h);
                const qsizetype dash = rest.indexOf('-');
                if (dash >= 0)
                    return rest.left(dash);
                const qsizetype cr = rest.indexOf('\r');
                return cr < 0 ? QByteArray() : rest.left(cr);
            }
            // Without a dash the number starts five characters after the start of "/EMH". Leading
            // zeros go, then as many characters are cut from the end as there are non-digits:
            // "0012345\r\n" becomes "12345". This counts on the digits standing before everything
            // else.
            QByteArray t = h.mid(h.indexOf("/EMH") + 5);
            qsizetype zeros = 0;
            while (zeros < t.size() && t.at(zeros) == '0')
                ++zeros;
            t.remove(0, zeros);
            qsizetype others = 0;
            for (char c : t) {
                if (c < '0' || c > '9')
                    ++others;
            }
            t.chop(others);
            return t;
        }
    }
    return h;
}

QByteArray GetMeterSoftStr(const LzqjFields &f)
{
    const QByteArray &h = f.Header;
    auto version = [&]() {
        // The version is five characters, starting two before the first dot after the second dash:
        // in "VP01.62" the dot is at 4, so mid(2, 5) gives "01.62". max keeps the start from going
        // below 0.
        const QByteArray rest = afterFirstDash(afterFirstDash(h));
        const qsizetype dot = rest.indexOf('.');
        return dot < 0 ? QByteArray() : rest.mid(std::max<qsizetype>(0, dot - 2), 5);
    };
    if (h.contains("/MRV"))
        return version();
    if (h.contains("/EMH")) {
        if (isEmhModel(f.typek))
            return version();
        if (isLzm(f.typek)) {
            static const char *const ranges[] = {"1.00 - 1.08", "1.09 - 1.11", "1.12 - 1.13",
                                                 "1.14 - 1.17", "1.18 - 1.20", "1.21 - 1.22"};
            if (f.vLZM >= 1 && f.vLZM <= 6)
                return ranges[f.vLZM - 1];
        }
    }
    return h;
}

quint8 GetMeterSoftByte(const LzqjFields &f)
{
    if (isLzm(f.typek))
        return 0;
    const QByteArray soft = GetMeterSoftStr(f);
    const qsizetype dot = soft.indexOf('.');
    int v = 0;
    if (dot < 0 || !twoDigits(soft.mid(dot + 1, 2), &v))
        return 0;
    return quint8(v);
}

QByteArray GetMeterType(const LzqjFields &f)
{
    if (f.Header.contains("QOJ"))
        return "QOJ";
    if (!isLzm(f.typek))
        return f.typek;
    if (f.vLZM >= 1 && f.vLZM <= 3)
        return "LZM(d)";
    if (f.vLZM == 0 || (f.vLZM >= 4 && f.vLZM <= 6))
        return "LZM(u)";
    return {};
}

int GetMRVSoft(const LzqjFields &f)
{
    // The character between the two pairs of digits is not checked. A text of another form falls
    // back to the byte, which is 0 for an LZM: its "1.00 - 1.08" fails here because "1." is not
    // two digits.
    const QByteArray soft = GetMeterSoftStr(f);
    int major = 0, minor = 0;
    if (twoDigits(soft.mid(0, 2), &major) && twoDigits(soft.mid(3, 2), &minor))
        return 100 * major + minor;
    return GetMeterSoftByte(f);
}

void DetectKMOVersion(LzqjFields &f, const QByteArray &s)
{
    const bool isTVR = s.contains("TVR");
    // The version follows the model code ("/MRV5KMO-...-VP01.62"); the "V" of "MRV" does not count.
    qsizetype from = 5;
    for (const char *code : {"KMO", "TVR", "GWD", "QOJ"}) {
        const qsizetype at = s.indexOf(code);
        if (at >= 0) {
            from = at + 3;
            break;
        }
    }
    const qsizetype vp = s.indexOf("VP", from);
    const qsizetype v = s.indexOf('V', from);
    QByteArray version;
    // "VP" is preferred to a bare "V", even one that stands earlier. With neither, StaryKMO keeps
    // its old value and version stays empty, which leaves n at 0.
    if (vp >= 0) {
        f.StaryKMO = false;
        version = s.mid(vp + 2, 5);
    } else if (v >= 0) {
        f.StaryKMO = true;
        version = s.mid(v + 1, 5);
    }
    int major = 0, minor = 0;
    int n = 0;
    bool ok = false;
    const int joined = (version.left(2) + version.mid(3, 2)).toInt(&ok);
    if (version.size() == 5 && twoDigits(version.left(2), &major) && twoDigits(version.mid(3, 2), &minor) &&
        ok)
        n = joined;
    f.MRVLatarka = n >= 162 && !(n >= 500 && isTVR) &&
                   (f.FLZQJMode == lcmRRW || f.FLZQJMode == lcmRR || f.FLZQJMode == lcmS);
}

void SetIsMeterOBIS(LzqjFields &f, const QByteArray &s, const DebugSink &debug)
{
    // The family named in the message that speaks OBIS from the lowest firmware decides.
    const MeterFamily *rule = nullptr;
    for (const MeterFamily &family : families::meterFamilies()) {
        if (family.obisFrom >= 0 && s.contains(family.codeText()) &&
            (!rule || family.obisFrom < rule->obisFrom))
            rule = &family;
    }
    f.IsYUT208 = false;
    if (!rule) {
        f.MRV_OBIS = false;
    } else if (rule->obisFrom == 0) {
        f.MRV_OBIS = true;
    } else {
        // The firmware is read from f.Header, not from s, so Header must already hold the message
        // when this is called.
        const int v = GetMRVSoft(f);
        f.MRV_OBIS = v >= rule->obisFrom;
        f.IsYUT208 = (rule->traits & families::Firmware208) && (v == 208 || v == 209);
    }
    if (f.IsYUT208 && debug)
        debug(QStringLiteral("YUT208 - ZMIANA P.01"));
    f.IsMeterOBIS = f.MRV_OBIS;
}

int GetxRUGeneration(LzqjFields &f, const QByteArray &s)
{
    int result = 2;
    if (s.contains("xRU")) {
        const int v = GetMRVSoft(f);
        // Firmware 162 gives generation 1; a message without "xRU" counts as 2. The two flags
        // below are set here but not cleared, unlike IsxRU2, which is written on every call.
        result = v <= 107 ? 0 : v <= 199 ? 1 : 2;
        if (v >= 400 && v <= 499)
            f.IsxRU4 = true;
        if (v >= 209 && v <= 299)
            f.IsxRUWithQI = true;
    }
    f.IsxRU2 = result == 2;
    return result;
}

void AdjustMeterType485(LzqjFields &f)
{
    if (f.FNo485.size() <= 3)
        return;
    if (f.FMeterType == mtMRV && f.FNo485.at(3) == ' ')
        f.FMeterType = mtMRVOBIS;
    if (f.FMeterType == mtMRVOBIS && f.FNo485.at(3) == '.')
        f.FMeterType = mtMRV;
}

namespace {

// The other makers' models in an adapter's identification: EMH behind an XC or APA adapter, the
// EMH models, the /LGZ models and /ABB.
void identifyOtherMakers(LzqjFields &f)
{
    const QByteArray &h = f.Header;
    // The APA and XC flags come first because emhModelOf is given them just below. Later matches
    // overwrite typek, so an LGZ model replaces an EMH one and ABB replaces both.
    if (h.contains("EMH") && h.contains("\\@")) {
        f.APA = f.FMeterType == mtAPA;
        f.EMHXC = !f.APA;
    } else {
        f.APA = f.EMHXC = false;
    }
    if (const QByteArray model = emhModelOf(h, f.EMHXC, f.APA); !model.isEmpty())
        f.typek = model;
    if (const MeterFamily *model = families::lastFamilyNamed(h, families::LgzModel))
        f.typek = model->codeText().toByteArray();
    if (h.contains("ABB"))
        f.typek = "ELSTER";
}

// The expected size of the adapter's readout.
void setAdapterReadoutSize(LzqjFields &f)
{
    const TLZQJMode m = f.FLZQJMode;
    if (m == lcmNDaProfile || m == lcmNDaFR) {
        if (const MeterFamily *family = families::familyOf(f.typek)) {
            const int size =
                f.IsMeterOBIS && family->adapterObisSize >= 0 ? family->adapterObisSize : family->adapterSize;
            if (size >= 0)
                f.DataLimit = size;
        }
    } else if (m == lcmNDaONL) {
        f.DataLimit = 800;
    } else if (m == lcmNDa24 && f.FCyclesBack > 0) {
        // Three cycles back give 35 * 3 = 105.
        f.DataLimit = 35 * f.FCyclesBack;
    }
}

} // namespace

QByteArray emhModelOf(const QByteArray &header, bool xc, bool apa)
{
    if (xc || apa)
        return header.contains("LZQJ") ? QByteArray(xc ? "LZQJ-XC" : "EC9") : QByteArray();
    QByteArray model;
    if (header.contains("LZQJ"))
        model = header.contains("31.18") ? "LZQJ(s)" : "LZQJ";
    if (header.contains("LZQM"))
        model = "LZQM";
    if (header.contains("LZM"))
        model = "LZM";
    if (model.isEmpty() && header.contains("EMH"))
        model = "LZM";
    return model;
}

void SetMeterTypek(LzqjFields &f, const DebugSink &debug)
{
    const QByteArray &h = f.Header;
    // typek must be set before SetIsMeterOBIS, because GetMRVSoft chooses by it how to read the
    // firmware. When the header names no adapter family, the previous code stays.
    if (const MeterFamily *family = adapterFamily(h))
        f.typek = family->codeText().toByteArray();
    SetIsMeterOBIS(f, h, debug);
    identifyOtherMakers(f);
    setAdapterReadoutSize(f);
    if (debug)
        debug(QStringLiteral("Status: Header:%1 [SetMeterTypek]").arg(QString::fromLatin1(h)));
    if (f.IsMeterOBIS && !f.VDEWNR.isEmpty()) {
        const qsizetype open = f.VDEWNR.indexOf("C.1.0(");
        // "C.1.0(12345)" gives open = 0, start = 6 and close = 11, hence "12345". Without "C.1.0("
        // the text is cut from its beginning; without a ")" the number becomes empty.
        const qsizetype start = open >= 0 ? open + 6 : 0;
        const qsizetype close = f.VDEWNR.indexOf(')', start);
        f.VDEWNR = close > start ? f.VDEWNR.mid(start, close - start) : QByteArray();
    }
    // An OBIS meter without a number clears GotHeader and does not set SetOnConnectEvent; the
    // lines below mark it as connected all the same.
    if (f.IsMeterOBIS && f.VDEWNR.isEmpty()) {
        f.GotHeader = false;
    } else {
        f.SetOnConnectEvent = true;
    }
    f.ConnectionDangerState = false;
    if (debug)
        debug(QStringLiteral("Status: ConnectionDangerState=False  [SetMeterTypek]"));
    f.FConnected = true;
    if (debug)
        debug(QStringLiteral("Status: FConnected=True [SetMeterTypek]"));
}

} // namespace meter
