// Every identification the work-mode acceptance knows, with everything it decides from it: the
// model code, the model flags, the expected readout size and the option select message in each
// readout mode, the mode corrections, the lines it logs and the speed it switches to.
#include "meter/iec_frames.h"
#include "meter/lzqj_errors.h"
#include "meter/meter_identity.h"
#include "meter/meter_kinds.h"
#include "meter/work_mode.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace meter;

namespace {

// Pins the decisions of acceptWorkMode(), SetMeterTypek() and four model-code predicates as text,
// so a changed decision shows up as a changed piece of a string. For each row of Pins, summary()
// calls accept() once per entry of Modes; common() renders what should be the same in each mode
// and perMode() the rest. The adapter test goes through adapterSummary(), which calls
// SetMeterTypek() directly, and the last test asks the predicates code by code. These helpers
// build new fields for each run, so rows are independent, but the order of Modes and of the flag
// columns is part of the pinned text.
enum class Preset { Optical, Higher, Bus, Xc, Apa };

// The acceptance takes the current time as an argument. Handing it one constant keeps that input
// the same on any day the tests run; the moment lies after the date range that accept() requests.
const QDateTime Now(QDate(2026, 3, 16), QTime(10, 1, 2));

// The modes run in this order, and summary() appends one part per mode in the same order, so
// inserting, removing or moving an entry changes the expected text of every row in Pins. The first
// entry, lcmRR, has a second role: its common() text becomes the reference that the other twelve
// modes are compared with.
const TLZQJMode Modes[] = {lcmRR,   lcmS,     lcm24,    lcmFR,  lcm05FR,      lcm05CFR,    lcmRU1,
                           lcmCRU2, lcmTabU1, lcmCTabS, lcmLog, lcmOnlineLGZ, lcmTabU2OBIS};

// Carries one run from accept() to the two renderers. They need the fields, the returned value and
// the log together, because a decision may show in only one of the three.
struct Outcome
{
    // Both input and output: accept() fills it in, and acceptWorkMode() then changes it in place.
    // After the run FLZQJMode may therefore differ from the mode that was asked for, which is why
    // perMode() gets the requested mode as a separate argument.
    LzqjFields f;
    // The returned part of the decision. Only pauseBeforeAcknowledgement is read from it, as the
    // last flag column in common().
    WorkModeAcceptance out;
    // The raw log lines in the order they were emitted, still with their prefix and suffix;
    // common() filters and shortens them.
    QStringList log;
};

// Performs one acceptance for one header, preset and mode. The fields must be complete before the
// call to acceptWorkMode(), since the header, mode, dates and preset switches are what it decides
// from, and the same object afterwards holds the answers.
Outcome accept(const char *header, Preset preset, TLZQJMode mode)
{
    // A new object for each call, so that flags, sizes and data lines set for one mode cannot leak
    // into the next one. Reusing it would make the pinned text depend on the order of Modes.
    Outcome o;
    // An alias into the returned struct, not a copy. With a copy, the changes made by the
    // acceptance would be lost and the renderers would see only the inputs.
    LzqjFields &f = o.f;
    f.Header = header;
    f.FLZQJMode = mode;
    // A fixed range of ten days, both ends included (1 to 10 March), so that anything derived from
    // the requested dates comes out the same in each run.
    f.FDateFrom = QDate(2026, 3, 1);
    f.FDateTo = QDate(2026, 3, 10);
    // Deliberately not zero, so that a reset can be seen. Rows with the Z flag print c7, meaning
    // the counter was left alone, while the other rows print c0, meaning it was cleared. Starting
    // from 0 would make the two cases look alike.
    f.RecievedCounter = 7;
    f.FWhatProfile = 3;
    // In this path the two adapter marks are inputs taken from the preset, and they change how one
    // and the same header is read. "/EMH5\\@LZQJ-1" becomes LZQJ under Optical, LZQJ-XC under Xc
    // and EC9 under Apa. In adapterSummary() the same two fields are results instead.
    f.EMHXC = preset == Preset::Xc;
    f.APA = preset == Preset::Apa;
    // Offers a higher speed, which not every model takes up. With 19200 offered, HN8 ends at
    // v19200 and its option's speed character becomes 6, while KMO stays at v9600 with a 5. The
    // flag and the baud rate are set together so that the offer is complete.
    if (preset == Preset::Higher) {
        f.FOPTOHigher = true;
        f.HigherBaud = 19200;
    }
    // Only the Bus preset sets this. Its rows print v300 and the W flag, yet the speed character
    // in the option stays what the Optical row has, such as 5 for KMO. For BOWH, QV1 and JQ3 it
    // also removes the "*", while HN8 and LZQJ keep theirs.
    f.FWithCLO = preset == Preset::Bus;
    // The callback writes into o.log while the call is running, so the lines keep the order in
    // which the decisions were made. It captures the local o by reference and is therefore valid
    // only until this function returns.
    o.out = acceptWorkMode(f, Now, [&](const QString &l) { o.log << l; });
    return o;
}

// What does not depend on the mode: the code, the flags, the profiles, the speed and the model's
// own log lines (without the header, mode and option lines).
QString common(const Outcome &o)
{
    const LzqjFields &f = o.f;
    QString flags;
    // The order of this table fixes the column of each flag, so it is part of every pinned string.
    // In "-OM-------PR-" columns 2, 3, 11 and 12 are set: MRV_OBIS, IsMeterOBIS,
    // FHasQualityProfile and ReadP02. A new flag belongs at the end if the existing columns are to
    // keep their places, and even then each row of Pins grows by one character. The last entry
    // comes from the returned value and not from the fields.
    const std::pair<bool, char> bits[] = {
        {f.StaryKMO, 'K'},
        {f.MRV_OBIS, 'O'},
        {f.IsMeterOBIS, 'M'},
        {f.IsYUT208, 'Y'},
        {f.IsxRU2, '2'},
        {f.IsxRU4, '4'},
        {f.IsxRUWithQI, 'Q'},
        {f.IsLZQM, 'L'},
        {f.ZMD, 'Z'},
        {f.ABB, 'A'},
        {f.FHasQualityProfile, 'P'},
        {f.ReadP02, 'R'},
        {o.out.pauseBeforeAcknowledgement, 'W'},
    };
    // A cleared flag still takes up its column as a dash. The text is therefore always thirteen
    // characters long, and a flag that flips changes exactly one of them without moving the rest.
    for (const auto &[on, c] : bits)
        flags += on ? QChar::fromLatin1(c) : QChar('-');
    // Collects the log lines that survive the filter, in their original order. That order shows
    // which model checks matched first: the combined header KMOTVR gives "Nowy KMO|Nowy TVR|Typ
    // licznika: TVR".
    QStringList own;
    // Each line is taken by value because remove() below edits the string in place, while the log
    // belongs to a const Outcome.
    for (QString l : o.log) {
        // Skips the line that repeats the header, lines holding the ACK character of the option
        // message, and lines naming the mode. Mode and option differ from run to run, so keeping
        // them would make common() differ between modes and fill summary() with brace parts. The
        // mode looked up is the one after the acceptance, so a run asked for lcm05FR that ended in
        // lcmFR is filtered by the text for lcmFR.
        if (l.startsWith(QStringLiteral("Nagłówek")) || l.contains(QChar(ACK)) ||
            l.contains(GetModeStr(o.f.FLZQJMode)))
            continue;
        // Cuts off the wrapping, so that the pins hold only the message itself: "Status: Nowy KMO
        // [ms_AcceptWorkMode]" is kept as "Nowy KMO".
        own << l.remove(QStringLiteral("Status: ")).remove(QStringLiteral(" [ms_AcceptWorkMode]"));
    }
    // The code and flags go in with one two-argument call, then the numbers, and the joined log
    // text comes last. arg() looks for markers in the text built so far, so inserting the free
    // text last means that a percent sign in a log line cannot be taken for a marker. A header
    // without a model code leaves the first field empty, which is why such rows begin with a
    // space.
    return QStringLiteral("%1 %2 v%3 c%4 | %5")
        .arg(QString::fromLatin1(f.typek), flags)
        .arg(f.NextSpeed)
        .arg(f.RecievedCounter)
        .arg(own.join(QLatin1Char('|')));
}

// Per mode: the size, the option's speed and mode characters, the mode after (when it changed),
// "*" for the flashlight ("~" stands for a missing speed character), the old numbering's mode and the extra
// data lines.
QString perMode(TLZQJMode mode, const Outcome &o)
{
    const LzqjFields &f = o.f;
    // The option message is ACK, protocol, speed, mode, CR, LF, so two bytes from offset 2 are the
    // speed and mode characters. "lcmFR=75900/50" thus means a size of 75900, speed character 5
    // and mode character 0. The header "/XYZ5ABC" leaves a zero byte as its speed character,
    // printed as "~1" for lcmRR; a raw zero could not be pinned, because the expected C string
    // would end there.
    QString s = modeName(mode) + QLatin1Char('=') + QString::number(f.DataLimit) + QLatin1Char('/') +
                QString::fromLatin1(f.LastCommand.mid(2, 2)).replace(QChar(0), QLatin1Char('~'));
    // Compares the requested mode with the one left in the fields. An unchanged mode adds nothing,
    // and a correction adds its result: a KMO with OBIS numbering asked for lcmTabU1 prints
    // "2552600/51>lcmTabU1OBIS".
    if (f.FLZQJMode != mode)
        s += QLatin1Char('>') + modeName(f.FLZQJMode);
    if (f.MRVLatarka)
        s += QLatin1Char('*');
    // Filled when an old model is switched to lcmRR but the requested mode must still be known.
    // "/MRV5KMO-1-V01.10" asked for lcmFR prints "121000/51>lcmRR[lcmFR]": it reads as lcmRR and
    // remembers lcmFR. The K flag alone does not bring this about, since the GWD row with that
    // flag keeps lcmFR and has no brackets.
    if (!f.trybkmoa.isEmpty())
        s += QLatin1Char('[') + QString::fromLatin1(f.trybkmoa) + QLatin1Char(']');
    // The first entry of the list is not counted, so the "+2" of HN8 and RX2 stands for a list of
    // three. Lists with no entry and with one entry both print nothing and cannot be told apart
    // here.
    if (f.FDataList.size() > 1)
        s += QLatin1Char('+') + QString::number(f.FDataList.size() - 1);
    return s;
}

// Builds the text that a row of Pins holds: the shared part once, then " || ", then one part for
// each mode. Writing the shared part only once keeps the rows readable, and a mode that disagrees
// with it is still reported instead of being hidden.
QString summary(const char *header, Preset preset)
{
    QStringList parts;
    // The shared text of the first mode, used as the reference for the later ones. It also serves
    // as the marker for the first pass, which works because common() always returns some fixed
    // characters, even without a model code.
    QString first;
    for (TLZQJMode m : Modes) {
        // A separate acceptance for each mode, so the speed, flags and log are decided again each
        // time and not carried over from lcmRR.
        const Outcome o = accept(header, preset, m);
        const QString c = common(o);
        // The first pass only stores the reference. A later mode whose shared text differs puts
        // "{mode: text}" in front of its own part. None of the rows in Pins contains braces, so
        // they also state that the flags, speed, counter and model log lines do not depend on the
        // mode.
        if (first.isEmpty())
            first = c;
        else if (c != first)
            parts << QStringLiteral("{%1: %2}").arg(modeName(m), c);
        // Added for each mode, whether or not a brace part came before it, so a full text has
        // thirteen of these parts.
        parts << perMode(m, o);
    }
    // The parts are separated by single spaces, and a comparison of whole strings counts each of
    // them. The pieces of a split literal in Pins must therefore end or start with exactly that
    // one space.
    return first + QStringLiteral(" || ") + parts.join(QLatin1Char(' '));
}

// One expected result. The same header may occur several times with different presets, so header
// and preset together identify a row.
struct Pin
{
    // The identification as it comes from the line, including CR and LF. After the slash come
    // three maker's letters and then the speed character: "/MRV4QOJ" gives v4800, "/MRV5KMO" v9600
    // and "/MRV6PELQ" v19200 under Optical.
    const char *header;
    Preset preset;
    // The complete text that summary() must return. In "lcmRU1=8965/53" the size is 8965, the
    // speed character 5 and the mode character 3. A size of 1 is what rows without a model code
    // show in each mode, and it also appears where a known model has no larger size for that mode.
    const char *expected;
};

// Versions are chosen to fall on different sides of a decision: KMO V01.10 has K, VP01.50 lacks
// it, VP01.62 adds "*" to lcmRR and lcmS, and VP04.10 adds O and M. Headers with two names pin the
// order of the checks: KMOTVR ends as TVR but keeps lcmLog=6150 as KMO has, where plain TVR
// VP01.62 has 1. In the ZMD, LZQJ-XC, EC9 and ELSTER rows the lcmFR size equals lcm24 plus lcmRU1,
// for example 29000 + 4300 = 33300. The closing rows repeat some headers with Higher and Bus.
const Pin Pins[] = {
    {"/MRV5KMO-1-V01.10\r\n", Preset::Optical,
     "KMO K------------ v9600 c0 | Stary KMO|Typ licznika: KMO || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=121000/51>lcmRR[lcmFR] lcm05FR=1/55 lcm05CFR=1/55 lcmRU1=3010/51>lcmRR[lcmRU1] lcmCRU2=173/54 "
     "lcmTabU1=1/56 lcmCTabS=1/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5KMO-1-VP01.50\r\n", Preset::Optical,
     "KMO ------------- v9600 c0 | Nowy KMO|Typ licznika: KMO || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=75900/50 lcm05FR=1080060/55 lcm05CFR=1080060/55 lcmRU1=8965/53 lcmCRU2=1897/54 "
     "lcmTabU1=1080060/56 lcmCTabS=1080060/58 lcmLog=6150/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5KMO-1-VP01.62\r\n", Preset::Optical,
     "KMO ------------- v9600 c0 | Nowy KMO|Typ licznika: KMO || lcmRR=1/51* lcmS=1/52* lcm24=1/51 "
     "lcmFR=75900/50 lcm05FR=1080060/55 lcm05CFR=1080060/55 lcmRU1=8965/53 lcmCRU2=1897/54 "
     "lcmTabU1=1080060/56 lcmCTabS=1080060/58 lcmLog=6150/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5KMO-1-VP04.10\r\n", Preset::Optical,
     "KMO -OM---------- v9600 c0 | KMO OBIS|Typ licznika: KMO || lcmRR=1/51* lcmS=1/51* lcm24=1/51 "
     "lcmFR=350000/50 lcm05FR=2552600/58 lcm05CFR=2552600/58 lcmRU1=20025/56 lcmCRU2=3550/57 "
     "lcmTabU1=2552600/51>lcmTabU1OBIS lcmCTabS=2552600/51>lcmTabSOBIS lcmLog=7800/59 lcmOnlineLGZ=1/56 "
     "lcmTabU2OBIS=2552600/51"},
    {"/MRV4QOJ-1-VP01.62\r\n", Preset::Optical,
     "KMO ------------- v4800 c0 | Typ licznika: KMO || lcmRR=1/41* lcmS=1/42* lcm24=1/41* lcmFR=1/40* "
     "lcm05FR=1/45* lcm05CFR=1/45* lcmRU1=1/43* lcmCRU2=1/44* lcmTabU1=1/46* lcmCTabS=1/48* lcmLog=1/49* "
     "lcmOnlineLGZ=1/43* lcmTabU2OBIS=1/41*"},
    {"/MRV4QOJ-1-V01.10\r\n", Preset::Optical,
     "KMO ------------- v4800 c0 | Typ licznika: KMO || lcmRR=1/41* lcmS=1/42* lcm24=1/41* lcmFR=1/40* "
     "lcm05FR=1/45* lcm05CFR=1/45* lcmRU1=1/43* lcmCRU2=1/44* lcmTabU1=1/46* lcmCTabS=1/48* lcmLog=1/49* "
     "lcmOnlineLGZ=1/43* lcmTabU2OBIS=1/41*"},
    {"/MRV6PELQ-1-VP05.10\r\n", Preset::Optical,
     "PELQ -OM---------- v19200 c0 | Licznik PELQ|Typ licznika: PELQ || lcmRR=1/61 lcmS=1/61 lcm24=1/61 "
     "lcmFR=544800/60 lcm05FR=2640000/68 lcm05CFR=2640000/68 lcmRU1=48945/66 lcmCRU2=4150/67 "
     "lcmTabU1=2640000/61>lcmTabU1OBIS lcmCTabS=2640000/61>lcmTabSOBIS lcmLog=8192/69 lcmOnlineLGZ=1/66 "
     "lcmTabU2OBIS=2640000/61"},
    {"/MRV5BOWH-1-VP01.00\r\n", Preset::Optical,
     "BOWH -OM---------- v9600 c0 | Licznik BOWH|Typ licznika: BOWH || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=435500/50* lcm05FR=1258282/58* lcm05CFR=1258282/58* lcmRU1=45870/56* lcmCRU2=3200/57* "
     "lcmTabU1=1258282/51>lcmTabU1OBIS* lcmCTabS=1258282/51>lcmTabSOBIS* lcmLog=7894/59* lcmOnlineLGZ=1/56* "
     "lcmTabU2OBIS=1258282/51*"},
    {"/MRV5QV1-1-VP01.00\r\n", Preset::Optical,
     "QV1 -OM---------- v9600 c0 | Licznik QV-1|Typ licznika: QV1 || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=850000/50* lcm05FR=23000000/58* lcm05CFR=23000000/58* lcmRU1=51000/56* lcmCRU2=3700/57* "
     "lcmTabU1=23000000/51>lcmTabU1OBIS* lcmCTabS=23000000/51>lcmTabSOBIS* lcmLog=7894/59* "
     "lcmOnlineLGZ=1/56* lcmTabU2OBIS=23000000/51*"},
    {"/MRV5JQ3-1-VP01.00\r\n", Preset::Optical,
     "JQ3 -OM---------- v9600 c0 | Licznik JQ-3|Typ licznika: JQ3 || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=850000/50* lcm05FR=23000000/58* lcm05CFR=23000000/58* lcmRU1=51000/56* lcmCRU2=3700/57* "
     "lcmTabU1=23000000/51>lcmTabU1OBIS* lcmCTabS=23000000/51>lcmTabSOBIS* lcmLog=7894/59* "
     "lcmOnlineLGZ=1/56* lcmTabU2OBIS=23000000/51*"},
    {"/MRV5UB8-1-VP01.00\r\n", Preset::Optical,
     "xRU ------------- v9600 c0 | Licznik xRU|Typ licznika: xRU || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=72311/50 lcm05FR=1080311/55 lcm05CFR=1080311/55 lcmRU1=5104/53 lcmCRU2=1648/54 "
     "lcmTabU1=1080311/56 lcmCTabS=1080311/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5xRU-1-VP01.05\r\n", Preset::Optical,
     "xRU ------------- v9600 c0 | Licznik xRU|Typ licznika: xRU || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=289244/50 lcm05FR=1080311/55 lcm05CFR=1080311/55 lcmRU1=5104/53 lcmCRU2=1648/54 "
     "lcmTabU1=1080311/56 lcmCTabS=1080311/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5xRU-1-VP01.50\r\n", Preset::Optical,
     "xRU ------------- v9600 c0 | Licznik xRU|Typ licznika: xRU || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=72311/50 lcm05FR=1080311/55 lcm05CFR=1080311/55 lcmRU1=5104/53 lcmCRU2=1648/54 "
     "lcmTabU1=1080311/56 lcmCTabS=1080311/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5xRU-1-VP02.10\r\n", Preset::Optical,
     "xRU ----2-Q------ v9600 c0 | Licznik xRU|Typ licznika: xRU || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=251067/50 lcm05FR=3829467/55 lcm05CFR=3829467/55 lcmRU1=12483/53 lcmCRU2=2175/54 "
     "lcmTabU1=3829467/56 lcmCTabS=3829467/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5xRU-1-VP03.00\r\n", Preset::Optical,
     "xRU ----2-------- v9600 c0 | Licznik xRU|Typ licznika: xRU || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=251067/50 lcm05FR=3829467/55 lcm05CFR=3829467/55 lcmRU1=12483/53 lcmCRU2=2175/54 "
     "lcmTabU1=3829467/56 lcmCTabS=3829467/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5xRU-1-VP04.10\r\n", Preset::Optical,
     "xRU ----24------- v9600 c0 | Licznik xRU|Typ licznika: xRU || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=251067/50 lcm05FR=4850900/55 lcm05CFR=4850900/55 lcmRU1=12483/53 lcmCRU2=2175/54 "
     "lcmTabU1=4850900/56 lcmCTabS=4850900/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5xWOF-1-VP01.00\r\n", Preset::Optical,
     "xWOF ----2-Q------ v9600 c0 | Licznik xWOF|Typ licznika: xWOF || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=251067/50 lcm05FR=3829467/55 lcm05CFR=3829467/55 lcmRU1=12483/53 lcmCRU2=2175/54 "
     "lcmTabU1=3829467/56 lcmCTabS=3829467/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5xDIM-1-VP01.00\r\n", Preset::Optical,
     "xDIM ----2-Q------ v9600 c0 | Licznik xDIM|Typ licznika: xDIM || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=251067/50 lcm05FR=3829467/55 lcm05CFR=3829467/55 lcmRU1=12483/53 lcmCRU2=2175/54 "
     "lcmTabU1=3829467/56 lcmCTabS=3829467/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5xGUN-1-VP01.00\r\n", Preset::Optical,
     "xGUN ----2-------- v9600 c0 | Licznik xGUN|Typ licznika: xGUN || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=251067/50 lcm05FR=3829467/55 lcm05CFR=3829467/55 lcmRU1=12483/53 lcmCRU2=2175/54 "
     "lcmTabU1=3829467/56 lcmCTabS=3829467/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5VONIR-1-VP03.00\r\n", Preset::Optical,
     "VONIR ------------- v9600 c0 | Typ licznika: VONIR || lcmRR=1/51* lcmS=1/52* lcm24=1/51* "
     "lcmFR=133390/50* lcm05FR=956589/55* lcm05CFR=956589/55* lcmRU1=15780/53* lcmCRU2=2270/54* "
     "lcmTabU1=956589/56* lcmCTabS=956589/58* lcmLog=6148/59* lcmOnlineLGZ=1/53* lcmTabU2OBIS=1/51*"},
    {"/MRV5VONIR-1-VP04.20\r\n", Preset::Optical,
     "VONIR -OM---------- v9600 c0 | Typ licznika: VONIR || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=347450/50* lcm05FR=3390000/58* lcm05CFR=3390000/58* lcmRU1=21880/56* lcmCRU2=4020/57* "
     "lcmTabU1=3390000/51>lcmTabU1OBIS* lcmCTabS=3390000/51>lcmTabSOBIS* lcmLog=4180/59* lcmOnlineLGZ=1/56* "
     "lcmTabU2OBIS=3390000/51*"},
    {"/MRV5VONIR-1-VP05.10\r\n", Preset::Optical,
     "VONIR -OM-------PR- v9600 c0 | Typ licznika: VONIR || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=920780/50* lcm05FR=6004934/58* lcm05CFR=6004934/58* lcmRU1=31900/56* lcmCRU2=4960/57* "
     "lcmTabU1=6004934/51>lcmTabU1OBIS* lcmCTabS=6004934/51>lcmTabSOBIS* lcmLog=4180/59* lcmOnlineLGZ=1/56* "
     "lcmTabU2OBIS=1/51*"},
    {"/MRV5ZETUG-1-VP03.00\r\n", Preset::Optical,
     "ZETUG ------------- v9600 c0 | Typ licznika: ZETUG || lcmRR=1/51* lcmS=1/52* lcm24=1/51* "
     "lcmFR=133390/50* lcm05FR=956589/55* lcm05CFR=956589/55* lcmRU1=15780/53* lcmCRU2=2270/54* "
     "lcmTabU1=956589/56* lcmCTabS=956589/58* lcmLog=6148/59* lcmOnlineLGZ=1/53* lcmTabU2OBIS=1/51*"},
    {"/MRV5ZETUG-1-VP04.10\r\n", Preset::Optical,
     "ZETUG -OM---------- v9600 c0 | Typ licznika: ZETUG || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=347450/50* lcm05FR=3390000/58* lcm05CFR=3390000/58* lcmRU1=21880/56* lcmCRU2=4020/57* "
     "lcmTabU1=3390000/51>lcmTabU1OBIS* lcmCTabS=3390000/51>lcmTabSOBIS* lcmLog=4180/59* lcmOnlineLGZ=1/56* "
     "lcmTabU2OBIS=1/51*"},
    {"/MRV5GWD-1-V01.10\r\n", Preset::Optical,
     "GWD K------------ v9600 c0 | Typ licznika: GWD || lcmRR=1/51 lcmS=1/52 lcm24=1/51 lcmFR=143152/50 "
     "lcm05FR=1080060/55 lcm05CFR=1080060/55 lcmRU1=8650/53 lcmCRU2=1650/54 lcmTabU1=1080060/56 "
     "lcmCTabS=1080060/58 lcmLog=6150/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5GWD-1-VP01.62\r\n", Preset::Optical,
     "GWD ------------- v9600 c0 | Typ licznika: GWD || lcmRR=1/51* lcmS=1/52* lcm24=1/51 lcmFR=143152/50 "
     "lcm05FR=1080060/55 lcm05CFR=1080060/55 lcmRU1=8650/53 lcmCRU2=1650/54 lcmTabU1=1080060/56 "
     "lcmCTabS=1080060/58 lcmLog=6150/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5GWD-1-VP04.10\r\n", Preset::Optical,
     "GWD -OM---------- v9600 c0 | Typ licznika: GWD || lcmRR=1/51* lcmS=1/51* lcm24=1/51 lcmFR=143152/50 "
     "lcm05FR=1080060/58 lcm05CFR=1080060/58 lcmRU1=8650/56 lcmCRU2=1650/57 lcmTabU1=1080060/51>lcmTabU1OBIS "
     "lcmCTabS=1080060/51>lcmTabSOBIS lcmLog=6150/59 lcmOnlineLGZ=1/56 lcmTabU2OBIS=1/51"},
    {"/MRV5HN8-1-VP01.00\r\n", Preset::Optical,
     "HN8 ------------- v9600 c0 | Typ licznika: HN8 || lcmRR=1/51* lcmS=1/52* lcm24=1/51* lcmFR=987/50*+2 "
     "lcm05FR=987/50>lcmFR*+2 lcm05CFR=987/50>lcmCFR*+2 lcmRU1=987/53*+2 lcmCRU2=987/54*+2 lcmTabU1=1/56* "
     "lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=1/53* lcmTabU2OBIS=1/51*"},
    {"/MRV5RX2-1-VP01.00\r\n", Preset::Optical,
     "RX2 ------------- v9600 c0 | Typ licznika: RX2 || lcmRR=1/51* lcmS=1/52* lcm24=1/51* lcmFR=987/50*+2 "
     "lcm05FR=987/50>lcmFR*+2 lcm05CFR=987/50>lcmCFR*+2 lcmRU1=987/53*+2 lcmCRU2=987/54*+2 lcmTabU1=1/56* "
     "lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=1/53* lcmTabU2OBIS=1/51*"},
    {"/MRV5TVR-1-V01.10\r\n", Preset::Optical,
     "TVR K------------ v9600 c0 | Stary TVR|Typ licznika: TVR || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=121000/51>lcmRR[lcmFR] lcm05FR=1/55 lcm05CFR=1/55 lcmRU1=3010/51>lcmRR[lcmRU1] lcmCRU2=173/54 "
     "lcmTabU1=1/56 lcmCTabS=1/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5TVR-1-VP01.62\r\n", Preset::Optical,
     "TVR ------------- v9600 c0 | Nowy TVR|Typ licznika: TVR || lcmRR=1/51* lcmS=1/52* lcm24=1/51 "
     "lcmFR=75900/50 lcm05FR=1080060/55 lcm05CFR=1080060/55 lcmRU1=8965/53 lcmCRU2=1897/54 lcmTabU1=1/56 "
     "lcmCTabS=1/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5TVR-1-VP04.50\r\n", Preset::Optical,
     "TVR -OM---------- v9600 c0 | TVR OBIS|Typ licznika: TVR || lcmRR=1/51* lcmS=1/51* lcm24=1/51 "
     "lcmFR=95300/50 lcm05FR=688015/58 lcm05CFR=688015/58 lcmRU1=7600/56 lcmCRU2=2225/57 "
     "lcmTabU1=1/51>lcmTabU1OBIS lcmCTabS=1/51>lcmTabSOBIS lcmLog=1/59 lcmOnlineLGZ=1/56 lcmTabU2OBIS=1/51"},
    {"/MRV5TVR-1-VP05.50\r\n", Preset::Optical,
     "TVR -OM---------- v9600 c0 | TVR OBIS|Typ licznika: TVR || lcmRR=1/51 lcmS=1/51 lcm24=1/51 "
     "lcmFR=95300/50 lcm05FR=688015/58 lcm05CFR=688015/58 lcmRU1=7600/56 lcmCRU2=2225/57 "
     "lcmTabU1=1/51>lcmTabU1OBIS lcmCTabS=1/51>lcmTabSOBIS lcmLog=1/59 lcmOnlineLGZ=1/56 lcmTabU2OBIS=1/51"},
    {"/MRV5TVR-1-VP06.10\r\n", Preset::Optical,
     "TVR -OM---------- v9600 c0 | TVR OBIS|Typ licznika: TVR || lcmRR=1/51 lcmS=1/51 lcm24=1/51 "
     "lcmFR=260000/50 lcm05FR=900000/58 lcm05CFR=900000/58 lcmRU1=7648/56 lcmCRU2=1851/57 "
     "lcmTabU1=1/51>lcmTabU1OBIS lcmCTabS=1/51>lcmTabSOBIS lcmLog=7833/59 lcmOnlineLGZ=1/56 "
     "lcmTabU2OBIS=1/51"},
    {"/MRV5ZUH-1-VP01.00\r\n", Preset::Optical,
     "ZUH ------------- v9600 c0 | Typ licznika: ZUH || lcmRR=1/51* lcmS=1/52* lcm24=75050/50>lcmFR* "
     "lcmFR=75050/50* lcm05FR=1/55* lcm05CFR=1/55* lcmRU1=4941/53* lcmCRU2=1245/54* lcmTabU1=1/56* "
     "lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=1/53* lcmTabU2OBIS=1/51*"},
    {"/MRV5YUT-1-VP01.50\r\n", Preset::Optical,
     "YUT ------------- v9600 c0 | Typ licznika: YUT || lcmRR=1/51* lcmS=1/52* lcm24=1/51* lcmFR=274750/50* "
     "lcm05FR=1534750/55* lcm05CFR=1534750/55* lcmRU1=22743/53* lcmCRU2=2739/54* lcmTabU1=1534750/56* "
     "lcmCTabS=1534750/58* lcmLog=3300/59* lcmOnlineLGZ=1/53* lcmTabU2OBIS=1/51*"},
    {"/MRV5YUT-1-VP02.08\r\n", Preset::Optical,
     "YUT -OMY--------- v9600 c0 | YUT208 - ZMIANA P.01|Licznik YUT OBIS|Typ licznika: YUT || lcmRR=1/51* "
     "lcmS=1/51* lcm24=1/51* lcmFR=1061904/50* lcm05FR=7069338/58* lcm05CFR=7069338/58* lcmRU1=29966/56* "
     "lcmCRU2=4706/57* lcmTabU1=7069338/51>lcmTabU1OBIS* lcmCTabS=7069338/51>lcmTabSOBIS* lcmLog=4173/59* "
     "lcmOnlineLGZ=1/56* lcmTabU2OBIS=1/51*"},
    {"/MRV5YUT-1-VP02.20\r\n", Preset::Optical,
     "YUT -OM---------- v9600 c0 | Licznik YUT OBIS|Typ licznika: YUT || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=1061904/50* lcm05FR=14950000/58* lcm05CFR=14950000/58* lcmRU1=29966/56* lcmCRU2=4706/57* "
     "lcmTabU1=14950000/51>lcmTabU1OBIS* lcmCTabS=14950000/51>lcmTabSOBIS* lcmLog=4173/59* "
     "lcmOnlineLGZ=1/56* lcmTabU2OBIS=1/51*"},
    {"/MRV5YUT-1-VP03.10\r\n", Preset::Optical,
     "YUT -OM-------PR- v9600 c0 | Licznik YUT OBIS|Typ licznika: YUT || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=1061904/50* lcm05FR=14950000/58* lcm05CFR=14950000/58* lcmRU1=29966/56* lcmCRU2=4706/57* "
     "lcmTabU1=14950000/51>lcmTabU1OBIS* lcmCTabS=14950000/51>lcmTabSOBIS* lcmLog=4173/59* "
     "lcmOnlineLGZ=1/56* lcmTabU2OBIS=1/51*"},
    {"/MRV5OKW-1-VP05.00\r\n", Preset::Optical,
     "OKW -OM-------PR- v9600 c0 | Licznik OKW OBIS|Typ licznika: OKW || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=1061904/50* lcm05FR=14950000/58* lcm05CFR=14950000/58* lcmRU1=29966/56* lcmCRU2=4706/57* "
     "lcmTabU1=14950000/51>lcmTabU1OBIS* lcmCTabS=14950000/51>lcmTabSOBIS* lcmLog=4173/59* "
     "lcmOnlineLGZ=1/56* lcmTabU2OBIS=1/51*"},
    {"/MRV5KMOTVR-1-VP01.62\r\n", Preset::Optical,
     "TVR ------------- v9600 c0 | Nowy KMO|Nowy TVR|Typ licznika: TVR || lcmRR=1/51* lcmS=1/52* lcm24=1/51 "
     "lcmFR=75900/50 lcm05FR=1080060/55 lcm05CFR=1080060/55 lcmRU1=8965/53 lcmCRU2=1897/54 "
     "lcmTabU1=1080060/56 lcmCTabS=1080060/58 lcmLog=6150/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5YUTOKW-1-VP03.10\r\n", Preset::Optical,
     "OKW -OM-------PR- v9600 c0 | Licznik YUT OBIS|Licznik OKW OBIS|Typ licznika: OKW || lcmRR=1/51* "
     "lcmS=1/51* lcm24=1/51* lcmFR=1061904/50* lcm05FR=14950000/58* lcm05CFR=14950000/58* lcmRU1=29966/56* "
     "lcmCRU2=4706/57* lcmTabU1=14950000/51>lcmTabU1OBIS* lcmCTabS=14950000/51>lcmTabSOBIS* lcmLog=4173/59* "
     "lcmOnlineLGZ=1/56* lcmTabU2OBIS=1/51*"},
    {"/MRV5xRUxGUN-1-VP02.10\r\n", Preset::Optical,
     "xGUN ----2-Q------ v9600 c0 | Licznik xRU|Licznik xGUN|Typ licznika: xGUN || lcmRR=1/51 lcmS=1/52 "
     "lcm24=1/51 lcmFR=251067/50 lcm05FR=3829467/55 lcm05CFR=3829467/55 lcmRU1=12483/53 lcmCRU2=2175/54 "
     "lcmTabU1=3829467/56 lcmCTabS=3829467/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/EMH4LZQJ-1-31.18\r\n", Preset::Optical,
     "LZQJ(s) ------------- v4800 c0 | EMH MERVANE LZQJ(s)|Typ licznika: LZQJ(s) || lcmRR=135300/41* "
     "lcmS=135300/42* lcm24=135300/41* lcmFR=135300/40* lcm05FR=135300/40>lcmFR* lcm05CFR=135300/40>lcmCFR* "
     "lcmRU1=135300/43* lcmCRU2=135300/44* lcmTabU1=135300/46* lcmCTabS=135300/48* lcmLog=135300/49* "
     "lcmOnlineLGZ=135300/43* lcmTabU2OBIS=135300/41*"},
    {"/EMH5LZQJ-1-02.03\r\n", Preset::Optical,
     "LZQJ ------------- v9600 c0 | EMH MERVANE LZQJ|Typ licznika: LZQJ || lcmRR=715000/51* lcmS=715000/52* "
     "lcm24=715000/51* lcmFR=715000/50* lcm05FR=715000/50>lcmFR* lcm05CFR=715000/50>lcmCFR* "
     "lcmRU1=715000/53* lcmCRU2=715000/54* lcmTabU1=715000/56* lcmCTabS=715000/58* lcmLog=715000/59* "
     "lcmOnlineLGZ=715000/53* lcmTabU2OBIS=715000/51*"},
    {"/EMH5LZQM-1\r\n", Preset::Optical,
     "LZQM -------L----- v9600 c0 | EMH MERVANE LZQM|Typ licznika: LZQM || lcmRR=135300/51* lcmS=135300/52* "
     "lcm24=135300/51* lcmFR=135300/50* lcm05FR=135300/50>lcmFR* lcm05CFR=135300/50>lcmCFR* "
     "lcmRU1=135300/53* lcmCRU2=135300/54* lcmTabU1=135300/56* lcmCTabS=135300/58* lcmLog=135300/59* "
     "lcmOnlineLGZ=135300/53* lcmTabU2OBIS=135300/51*"},
    {"/EMH5LZM-1\r\n", Preset::Optical,
     "LZM ------------- v9600 c0 | EMH MERVANE LZM|Typ licznika: LZM || lcmRR=42916/51* lcmS=42916/52* "
     "lcm24=42916/51* lcmFR=42916/50* lcm05FR=42916/50>lcmFR* lcm05CFR=42916/50>lcmCFR* lcmRU1=42916/53* "
     "lcmCRU2=42916/54* lcmTabU1=42916/56* lcmCTabS=42916/58* lcmLog=42916/59* lcmOnlineLGZ=42916/53* "
     "lcmTabU2OBIS=42916/51*"},
    {"/EMH5000012345\r\n", Preset::Optical,
     "LZM ------------- v9600 c0 | EMH MERVANE LZM|Typ licznika: LZM || lcmRR=42916/51* lcmS=42916/52* "
     "lcm24=42916/51* lcmFR=42916/50* lcm05FR=42916/50>lcmFR* lcm05CFR=42916/50>lcmCFR* lcmRU1=42916/53* "
     "lcmCRU2=42916/54* lcmTabU1=42916/56* lcmCTabS=42916/58* lcmLog=42916/59* lcmOnlineLGZ=42916/53* "
     "lcmTabU2OBIS=42916/51*"},
    {"/EMH5\\@LZQJ-1\r\n", Preset::Optical,
     "LZQJ ------------- v9600 c0 | EMH MERVANE LZQJ|Typ licznika: LZQJ || lcmRR=715000/51* lcmS=715000/52* "
     "lcm24=715000/51* lcmFR=715000/50* lcm05FR=715000/50>lcmFR* lcm05CFR=715000/50>lcmCFR* "
     "lcmRU1=715000/53* lcmCRU2=715000/54* lcmTabU1=715000/56* lcmCTabS=715000/58* lcmLog=715000/59* "
     "lcmOnlineLGZ=715000/53* lcmTabU2OBIS=715000/51*"},
    {"/EMH5\\@LZQJ-1\r\n", Preset::Xc,
     "LZQJ-XC ------------- v9600 c0 | LZQJ XC|Typ licznika: LZQJ-XC || lcmRR=1/51* lcmS=1/52* "
     "lcm24=29000/51* lcmFR=33300/50* lcm05FR=33300/50>lcmFR* lcm05CFR=33300/50>lcmFR* lcmRU1=4300/50* "
     "lcmCRU2=1/50* lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=1/50* lcmTabU2OBIS=1/51*"},
    {"/EMH5\\@LZQJ-1\r\n", Preset::Apa,
     "EC9 ------------- v9600 c0 | LZQJ EC-9|Typ licznika: EC9 || lcmRR=1/51* lcmS=1/52* lcm24=210000/51* "
     "lcmFR=231000/50* lcm05FR=231000/50>lcmFR* lcm05CFR=231000/50>lcmFR* lcmRU1=21000/50* lcmCRU2=1/50* "
     "lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=1/50* lcmTabU2OBIS=1/51*"},
    {"/EMH5\\@LZM-1\r\n", Preset::Xc,
     " ------------- v9600 c0 | LZQJ XC|Typ licznika:  || lcmRR=1/51 lcmS=1/52 lcm24=1/51 lcmFR=1/50 "
     "lcm05FR=1/50>lcmFR lcm05CFR=1/50>lcmCFR lcmRU1=1/50 lcmCRU2=1/50 lcmTabU1=1/56 lcmCTabS=1/58 "
     "lcmLog=1/59 lcmOnlineLGZ=1/50 lcmTabU2OBIS=1/51"},
    {"/EMH5\\@LZM-1\r\n", Preset::Apa,
     " ------------- v9600 c0 | LZQJ EC-9|Typ licznika:  || lcmRR=1/51 lcmS=1/52 lcm24=1/51 lcmFR=1/50 "
     "lcm05FR=1/50>lcmFR lcm05CFR=1/50>lcmCFR lcmRU1=1/50 lcmCRU2=1/50 lcmTabU1=1/56 lcmCTabS=1/58 "
     "lcmLog=1/59 lcmOnlineLGZ=1/50 lcmTabU2OBIS=1/51"},
    {"/LGZ5ZMD4104100.B23\r\n", Preset::Optical,
     "ZMD --------Z---- v9600 c7 | Typ licznika: ZMD || lcmRR=1/51* lcmS=1/51* lcm24=29000/51* "
     "lcmFR=33300/50* lcm05FR=33300/50>lcmFR* lcm05CFR=33300/50>lcmCFR* lcmRU1=4300/50* lcmCRU2=1/50* "
     "lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=4300/50* lcmTabU2OBIS=1/51*"},
    {"/LGZ5ZFD4104100.B23\r\n", Preset::Optical,
     "ZFD --------Z---- v9600 c7 | Typ licznika: ZFD || lcmRR=1/51* lcmS=1/51* lcm24=29000/51* "
     "lcmFR=33300/50* lcm05FR=33300/50>lcmFR* lcm05CFR=33300/50>lcmCFR* lcmRU1=4300/50* lcmCRU2=1/50* "
     "lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=4300/50* lcmTabU2OBIS=1/51*"},
    {"/LGZ5ZMG4104100.B23\r\n", Preset::Optical,
     "ZMG --------Z---- v9600 c7 | Typ licznika: ZMG || lcmRR=1/51* lcmS=1/51* lcm24=29000/51* "
     "lcmFR=33300/50* lcm05FR=33300/50>lcmFR* lcm05CFR=33300/50>lcmCFR* lcmRU1=4300/50* lcmCRU2=1/50* "
     "lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=4300/50* lcmTabU2OBIS=1/51*"},
    {"/LGZ5ZFG4104100.B23\r\n", Preset::Optical,
     "ZFG --------Z---- v9600 c7 | Typ licznika: ZFG || lcmRR=1/51* lcmS=1/51* lcm24=29000/51* "
     "lcmFR=33300/50* lcm05FR=33300/50>lcmFR* lcm05CFR=33300/50>lcmCFR* lcmRU1=4300/50* lcmCRU2=1/50* "
     "lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=4300/50* lcmTabU2OBIS=1/51*"},
    {"/LGZ5ZMDZFG4104100\r\n", Preset::Optical,
     "ZFG --------Z---- v9600 c7 | Typ licznika: ZFG || lcmRR=1/51* lcmS=1/51* lcm24=29000/51* "
     "lcmFR=33300/50* lcm05FR=33300/50>lcmFR* lcm05CFR=33300/50>lcmCFR* lcmRU1=4300/50* lcmCRU2=1/50* "
     "lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=4300/50* lcmTabU2OBIS=1/51*"},
    {"/LGZ5E650\r\n", Preset::Optical,
     " ------------- v9600 c0 | Typ licznika:  || lcmRR=1/51 lcmS=1/52 lcm24=1/51 lcmFR=1/50 "
     "lcm05FR=1/50>lcmFR lcm05CFR=1/50>lcmCFR lcmRU1=1/53 lcmCRU2=1/54 lcmTabU1=1/56 lcmCTabS=1/58 "
     "lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/ABB5A1700\r\n", Preset::Optical,
     "ELSTER ---------A--- v9600 c0 | Typ licznika: ELSTER || lcmRR=1/51* lcmS=1/52* lcm24=150000/51* "
     "lcmFR=165000/50* lcm05FR=165000/50>lcmFR* lcm05CFR=165000/50>lcmCFR* lcmRU1=15000/50* lcmCRU2=1/50* "
     "lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=1/50* lcmTabU2OBIS=1/51*"},
    {"/XYZ5ABC\r\n", Preset::Optical,
     " ------------- v4800 c0 | Typ licznika:  || lcmRR=1/~1 lcmS=1/~2 lcm24=1/~1 lcmFR=1/~0 "
     "lcm05FR=1/~0>lcmFR lcm05CFR=1/~0>lcmCFR lcmRU1=1/~3 lcmCRU2=1/~4 lcmTabU1=1/~6 lcmCTabS=1/~8 "
     "lcmLog=1/~9 lcmOnlineLGZ=1/~3 lcmTabU2OBIS=1/~1"},
    {"/MRV5KMO-1-VP01.62\r\n", Preset::Higher,
     "KMO ------------- v9600 c0 | Nowy KMO|Typ licznika: KMO || lcmRR=1/51* lcmS=1/52* lcm24=1/51 "
     "lcmFR=75900/50 lcm05FR=1080060/55 lcm05CFR=1080060/55 lcmRU1=8965/53 lcmCRU2=1897/54 "
     "lcmTabU1=1080060/56 lcmCTabS=1080060/58 lcmLog=6150/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5KMO-1-VP01.62\r\n", Preset::Bus,
     "KMO ------------W v300 c0 | Nowy KMO|Typ licznika: KMO || lcmRR=1/51* lcmS=1/52* lcm24=1/51 "
     "lcmFR=75900/50 lcm05FR=1080060/55 lcm05CFR=1080060/55 lcmRU1=8965/53 lcmCRU2=1897/54 "
     "lcmTabU1=1080060/56 lcmCTabS=1080060/58 lcmLog=6150/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5BOWH-1-VP01.00\r\n", Preset::Higher,
     "BOWH -OM---------- v9600 c0 | Licznik BOWH|Typ licznika: BOWH || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=435500/50* lcm05FR=1258282/58* lcm05CFR=1258282/58* lcmRU1=45870/56* lcmCRU2=3200/57* "
     "lcmTabU1=1258282/51>lcmTabU1OBIS* lcmCTabS=1258282/51>lcmTabSOBIS* lcmLog=7894/59* lcmOnlineLGZ=1/56* "
     "lcmTabU2OBIS=1258282/51*"},
    {"/MRV5BOWH-1-VP01.00\r\n", Preset::Bus,
     "BOWH -OM---------W v300 c0 | Licznik BOWH|Typ licznika: BOWH || lcmRR=1/51 lcmS=1/51 lcm24=1/51 "
     "lcmFR=435500/50 lcm05FR=1258282/58 lcm05CFR=1258282/58 lcmRU1=45870/56 lcmCRU2=3200/57 "
     "lcmTabU1=1258282/51>lcmTabU1OBIS lcmCTabS=1258282/51>lcmTabSOBIS lcmLog=7894/59 lcmOnlineLGZ=1/56 "
     "lcmTabU2OBIS=1258282/51"},
    {"/MRV5QV1-1-VP01.00\r\n", Preset::Higher,
     "QV1 -OM---------- v9600 c0 | Licznik QV-1|Typ licznika: QV1 || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=850000/50* lcm05FR=23000000/58* lcm05CFR=23000000/58* lcmRU1=51000/56* lcmCRU2=3700/57* "
     "lcmTabU1=23000000/51>lcmTabU1OBIS* lcmCTabS=23000000/51>lcmTabSOBIS* lcmLog=7894/59* "
     "lcmOnlineLGZ=1/56* lcmTabU2OBIS=23000000/51*"},
    {"/MRV5QV1-1-VP01.00\r\n", Preset::Bus,
     "QV1 -OM---------W v300 c0 | Licznik QV-1|Typ licznika: QV1 || lcmRR=1/51 lcmS=1/51 lcm24=1/51 "
     "lcmFR=850000/50 lcm05FR=23000000/58 lcm05CFR=23000000/58 lcmRU1=51000/56 lcmCRU2=3700/57 "
     "lcmTabU1=23000000/51>lcmTabU1OBIS lcmCTabS=23000000/51>lcmTabSOBIS lcmLog=7894/59 lcmOnlineLGZ=1/56 "
     "lcmTabU2OBIS=23000000/51"},
    {"/MRV5JQ3-1-VP01.00\r\n", Preset::Higher,
     "JQ3 -OM---------- v9600 c0 | Licznik JQ-3|Typ licznika: JQ3 || lcmRR=1/51* lcmS=1/51* lcm24=1/51* "
     "lcmFR=850000/50* lcm05FR=23000000/58* lcm05CFR=23000000/58* lcmRU1=51000/56* lcmCRU2=3700/57* "
     "lcmTabU1=23000000/51>lcmTabU1OBIS* lcmCTabS=23000000/51>lcmTabSOBIS* lcmLog=7894/59* "
     "lcmOnlineLGZ=1/56* lcmTabU2OBIS=23000000/51*"},
    {"/MRV5JQ3-1-VP01.00\r\n", Preset::Bus,
     "JQ3 -OM---------W v300 c0 | Licznik JQ-3|Typ licznika: JQ3 || lcmRR=1/51 lcmS=1/51 lcm24=1/51 "
     "lcmFR=850000/50 lcm05FR=23000000/58 lcm05CFR=23000000/58 lcmRU1=51000/56 lcmCRU2=3700/57 "
     "lcmTabU1=23000000/51>lcmTabU1OBIS lcmCTabS=23000000/51>lcmTabSOBIS lcmLog=7894/59 lcmOnlineLGZ=1/56 "
     "lcmTabU2OBIS=23000000/51"},
    {"/MRV5HN8-1-VP01.00\r\n", Preset::Higher,
     "HN8 ------------- v19200 c0 | Typ licznika: HN8 || lcmRR=1/61* lcmS=1/62* lcm24=1/61* lcmFR=987/60*+2 "
     "lcm05FR=987/60>lcmFR*+2 lcm05CFR=987/60>lcmCFR*+2 lcmRU1=987/63*+2 lcmCRU2=987/64*+2 lcmTabU1=1/66* "
     "lcmCTabS=1/68* lcmLog=1/69* lcmOnlineLGZ=1/63* lcmTabU2OBIS=1/61*"},
    {"/MRV5HN8-1-VP01.00\r\n", Preset::Bus,
     "HN8 ------------W v300 c0 | Typ licznika: HN8 || lcmRR=1/51* lcmS=1/52* lcm24=1/51* lcmFR=987/50*+2 "
     "lcm05FR=987/50>lcmFR*+2 lcm05CFR=987/50>lcmCFR*+2 lcmRU1=987/53*+2 lcmCRU2=987/54*+2 lcmTabU1=1/56* "
     "lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=1/53* lcmTabU2OBIS=1/51*"},
    {"/MRV5RX2-1-VP01.00\r\n", Preset::Higher,
     "RX2 ------------- v19200 c0 | Typ licznika: RX2 || lcmRR=1/61* lcmS=1/62* lcm24=1/61* lcmFR=987/60*+2 "
     "lcm05FR=987/60>lcmFR*+2 lcm05CFR=987/60>lcmCFR*+2 lcmRU1=987/63*+2 lcmCRU2=987/64*+2 lcmTabU1=1/66* "
     "lcmCTabS=1/68* lcmLog=1/69* lcmOnlineLGZ=1/63* lcmTabU2OBIS=1/61*"},
    {"/MRV5RX2-1-VP01.00\r\n", Preset::Bus,
     "RX2 ------------W v300 c0 | Typ licznika: RX2 || lcmRR=1/51* lcmS=1/52* lcm24=1/51* lcmFR=987/50*+2 "
     "lcm05FR=987/50>lcmFR*+2 lcm05CFR=987/50>lcmCFR*+2 lcmRU1=987/53*+2 lcmCRU2=987/54*+2 lcmTabU1=1/56* "
     "lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=1/53* lcmTabU2OBIS=1/51*"},
    {"/MRV5xDIM-1-VP01.00\r\n", Preset::Higher,
     "xDIM ----2-Q------ v9600 c0 | Licznik xDIM|Typ licznika: xDIM || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=251067/50 lcm05FR=3829467/55 lcm05CFR=3829467/55 lcmRU1=12483/53 lcmCRU2=2175/54 "
     "lcmTabU1=3829467/56 lcmCTabS=3829467/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/MRV5xDIM-1-VP01.00\r\n", Preset::Bus,
     "xDIM ----2-Q-----W v300 c0 | Licznik xDIM|Typ licznika: xDIM || lcmRR=1/51 lcmS=1/52 lcm24=1/51 "
     "lcmFR=251067/50 lcm05FR=3829467/55 lcm05CFR=3829467/55 lcmRU1=12483/53 lcmCRU2=2175/54 "
     "lcmTabU1=3829467/56 lcmCTabS=3829467/58 lcmLog=1/59 lcmOnlineLGZ=1/53 lcmTabU2OBIS=1/51"},
    {"/EMH5LZQJ-1-02.03\r\n", Preset::Higher,
     "LZQJ ------------- v19200 c0 | EMH MERVANE LZQJ|Typ licznika: LZQJ || lcmRR=715000/61* lcmS=715000/62* "
     "lcm24=715000/61* lcmFR=715000/60* lcm05FR=715000/60>lcmFR* lcm05CFR=715000/60>lcmCFR* "
     "lcmRU1=715000/63* lcmCRU2=715000/64* lcmTabU1=715000/66* lcmCTabS=715000/68* lcmLog=715000/69* "
     "lcmOnlineLGZ=715000/63* lcmTabU2OBIS=715000/61*"},
    {"/EMH5LZQJ-1-02.03\r\n", Preset::Bus,
     "LZQJ ------------W v300 c0 | EMH MERVANE LZQJ|Typ licznika: LZQJ || lcmRR=715000/51* lcmS=715000/52* "
     "lcm24=715000/51* lcmFR=715000/50* lcm05FR=715000/50>lcmFR* lcm05CFR=715000/50>lcmCFR* "
     "lcmRU1=715000/53* lcmCRU2=715000/54* lcmTabU1=715000/56* lcmCTabS=715000/58* lcmLog=715000/59* "
     "lcmOnlineLGZ=715000/53* lcmTabU2OBIS=715000/51*"},
    {"/LGZ5ZMD4104100.B23\r\n", Preset::Higher,
     "ZMD --------Z---- v19200 c7 | Typ licznika: ZMD || lcmRR=1/61* lcmS=1/61* lcm24=29000/61* "
     "lcmFR=33300/60* lcm05FR=33300/60>lcmFR* lcm05CFR=33300/60>lcmCFR* lcmRU1=4300/60* lcmCRU2=1/60* "
     "lcmTabU1=1/66* lcmCTabS=1/68* lcmLog=1/69* lcmOnlineLGZ=4300/60* lcmTabU2OBIS=1/61*"},
    {"/LGZ5ZMD4104100.B23\r\n", Preset::Bus,
     "ZMD --------Z---W v300 c7 | Typ licznika: ZMD || lcmRR=1/51* lcmS=1/51* lcm24=29000/51* "
     "lcmFR=33300/50* lcm05FR=33300/50>lcmFR* lcm05CFR=33300/50>lcmCFR* lcmRU1=4300/50* lcmCRU2=1/50* "
     "lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=4300/50* lcmTabU2OBIS=1/51*"},
    {"/ABB5A1700\r\n", Preset::Higher,
     "ELSTER ---------A--- v19200 c0 | Typ licznika: ELSTER || lcmRR=1/61* lcmS=1/62* lcm24=150000/61* "
     "lcmFR=165000/60* lcm05FR=165000/60>lcmFR* lcm05CFR=165000/60>lcmCFR* lcmRU1=15000/60* lcmCRU2=1/60* "
     "lcmTabU1=1/66* lcmCTabS=1/68* lcmLog=1/69* lcmOnlineLGZ=1/60* lcmTabU2OBIS=1/61*"},
    {"/ABB5A1700\r\n", Preset::Bus,
     "ELSTER ---------A--W v300 c0 | Typ licznika: ELSTER || lcmRR=1/51* lcmS=1/52* lcm24=150000/51* "
     "lcmFR=165000/50* lcm05FR=165000/50>lcmFR* lcm05CFR=165000/50>lcmCFR* lcmRU1=15000/50* lcmCRU2=1/50* "
     "lcmTabU1=1/56* lcmCTabS=1/58* lcmLog=1/59* lcmOnlineLGZ=1/50* lcmTabU2OBIS=1/51*"},
    {"/XYZ5ABC\r\n", Preset::Higher,
     " ------------- v19200 c0 | Typ licznika:  || lcmRR=1/61 lcmS=1/62 lcm24=1/61 lcmFR=1/60 "
     "lcm05FR=1/60>lcmFR lcm05CFR=1/60>lcmCFR lcmRU1=1/63 lcmCRU2=1/64 lcmTabU1=1/66 lcmCTabS=1/68 "
     "lcmLog=1/69 lcmOnlineLGZ=1/63 lcmTabU2OBIS=1/61"},
    {"/XYZ5ABC\r\n", Preset::Bus,
     " ------------W v300 c0 | Typ licznika:  || lcmRR=1/~1 lcmS=1/~2 lcm24=1/~1 lcmFR=1/~0 "
     "lcm05FR=1/~0>lcmFR lcm05CFR=1/~0>lcmCFR lcmRU1=1/~3 lcmCRU2=1/~4 lcmTabU1=1/~6 lcmCTabS=1/~8 "
     "lcmLog=1/~9 lcmOnlineLGZ=1/~3 lcmTabU2OBIS=1/~1"},
};

} // namespace

// Compares whole strings, so a change to one size, flag or log line fails the row it belongs to,
// and the printed difference points at the mode. A deliberate change in the acceptance needs the
// affected literals updated as well.
TEST(IdentificationTable, EveryIdentificationDecidesAsPinned)
{
    for (const Pin &p : Pins) {
        // All rows share one expectation line, so without the trace a failure would not say which
        // header it came from.
        SCOPED_TRACE(p.header);
        // EXPECT lets the loop go on after a mismatch, so one run lists each row that differs.
        // Converting to std::string makes this a comparison of characters and not of pointers.
        EXPECT_EQ(summary(p.header, p.preset).toStdString(), p.expected);
    }
}

namespace {

// The model code, OBIS flags, maker's marks and adapter readout sizes a meter identified inside
// an adapter answer gets.
QString adapterSummary(const char *header, TLZQJMode mode, TLZQJLT meterType)
{
    // Starts from new fields and skips acceptWorkMode(), so only what SetMeterTypek() decides is
    // seen, and the two paths can differ. The QOJ and UB8 headers get no code here, while in Pins
    // they become KMO and xRU.
    LzqjFields f;
    f.Header = header;
    // The mode and the meter type have to be in place before SetMeterTypek() runs, because they
    // can change the result: the "\\@LZQJ" header gives LZQJ-XC with one pair of values and EC9
    // with the other.
    f.FLZQJMode = mode;
    f.FMeterType = meterType;
    f.FCyclesBack = 3;
    // A sample with text before the code and a value in brackets, to show whether the number gets
    // cut out. The rows flagged OM end in plain "123", so both the prefix and the "C.1.0(...)"
    // wrapping are gone; the rows without these flags keep the sample unchanged.
    f.VDEWNR = "x C.1.0(123)";
    // Changes f in place. The values printed below are read back from the fields after this call,
    // including VDEWNR, which was an input until now.
    SetMeterTypek(f, {});
    // The four flags each keep a column, with a dash when cleared, and are passed as char so that
    // arg() prints the character and not its number. BOWH gives "BOWH OM-- 435500 123". An empty
    // code leaves a leading space, which the expected strings contain too.
    return QStringLiteral("%1 %2%3%4%5 %6 %7")
        .arg(QString::fromLatin1(f.typek))
        .arg(f.MRV_OBIS ? 'O' : '-')
        .arg(f.IsMeterOBIS ? 'M' : '-')
        .arg(f.EMHXC ? 'X' : '-')
        .arg(f.APA ? 'A' : '-')
        .arg(f.DataLimit)
        .arg(QString::fromLatin1(f.VDEWNR));
}

} // namespace

// Each header is read twice, and the two halves differ only for the headers with "\\@". There the
// first reading sets X and the second sets A, and the LZQJ one also changes its code. The LZM one
// gets the mark but no code, which matches its Xc and Apa rows in Pins. For the other headers the
// equal halves state that neither the mode nor the meter type matters.
TEST(IdentificationTable, AdapterIdentificationAsPinned)
{
    // Per header: read in the adapter's table mode, then in its profile mode with an APA meter.
    const std::pair<const char *, const char *> pins[] = {
        {"/ABB5A1700\r\n", "ELSTER ---- 1 x C.1.0(123) | ELSTER ---- 1 x C.1.0(123)"},
        {"/EMH4LZQJ-1-31.18\r\n", "LZQJ(s) ---- 135300 x C.1.0(123) | LZQJ(s) ---- 135300 x C.1.0(123)"},
        {"/EMH5000012345\r\n", "LZM ---- 42916 x C.1.0(123) | LZM ---- 42916 x C.1.0(123)"},
        {"/EMH5LZM-1\r\n", "LZM ---- 42916 x C.1.0(123) | LZM ---- 42916 x C.1.0(123)"},
        {"/EMH5LZQJ-1-02.03\r\n", "LZQJ ---- 715000 x C.1.0(123) | LZQJ ---- 715000 x C.1.0(123)"},
        {"/EMH5LZQM-1\r\n", "LZQM ---- 135300 x C.1.0(123) | LZQM ---- 135300 x C.1.0(123)"},
        {"/EMH5\\@LZQJ-1\r\n", "LZQJ-XC --X- 1 x C.1.0(123) | EC9 ---A 1 x C.1.0(123)"},
        {"/LGZ5E650\r\n", " ---- 1 x C.1.0(123) |  ---- 1 x C.1.0(123)"},
        {"/LGZ5ZFD4104100.B23\r\n", "ZFD ---- 1 x C.1.0(123) | ZFD ---- 1 x C.1.0(123)"},
        {"/LGZ5ZFG4104100.B23\r\n", "ZFG ---- 1 x C.1.0(123) | ZFG ---- 1 x C.1.0(123)"},
        {"/LGZ5ZMD4104100.B23\r\n", "ZMD ---- 1 x C.1.0(123) | ZMD ---- 1 x C.1.0(123)"},
        {"/LGZ5ZMDZFG4104100\r\n", "ZFG ---- 1 x C.1.0(123) | ZFG ---- 1 x C.1.0(123)"},
        {"/LGZ5ZMG4104100.B23\r\n", "ZMG ---- 1 x C.1.0(123) | ZMG ---- 1 x C.1.0(123)"},
        {"/MRV4QOJ-1-V01.10\r\n", " ---- 1 x C.1.0(123) |  ---- 1 x C.1.0(123)"},
        {"/MRV4QOJ-1-VP01.62\r\n", " ---- 1 x C.1.0(123) |  ---- 1 x C.1.0(123)"},
        {"/MRV5BOWH-1-VP01.00\r\n", "BOWH OM-- 435500 123 | BOWH OM-- 435500 123"},
        {"/MRV5GWD-1-V01.10\r\n", "GWD ---- 143152 x C.1.0(123) | GWD ---- 143152 x C.1.0(123)"},
        {"/MRV5GWD-1-VP01.62\r\n", "GWD ---- 143152 x C.1.0(123) | GWD ---- 143152 x C.1.0(123)"},
        {"/MRV5GWD-1-VP04.10\r\n", "GWD OM-- 143152 123 | GWD OM-- 143152 123"},
        {"/MRV5HN8-1-VP01.00\r\n", "HN8 ---- 987 x C.1.0(123) | HN8 ---- 987 x C.1.0(123)"},
        {"/MRV5JQ3-1-VP01.00\r\n", "JQ3 OM-- 850000 123 | JQ3 OM-- 850000 123"},
        {"/MRV5KMO-1-V01.10\r\n", "KMO ---- 75900 x C.1.0(123) | KMO ---- 75900 x C.1.0(123)"},
        {"/MRV5KMO-1-VP01.50\r\n", "KMO ---- 75900 x C.1.0(123) | KMO ---- 75900 x C.1.0(123)"},
        {"/MRV5KMO-1-VP01.62\r\n", "KMO ---- 75900 x C.1.0(123) | KMO ---- 75900 x C.1.0(123)"},
        {"/MRV5KMO-1-VP04.10\r\n", "KMO OM-- 75900 123 | KMO OM-- 75900 123"},
        {"/MRV5KMOTVR-1-VP01.62\r\n", "TVR ---- 121000 x C.1.0(123) | TVR ---- 121000 x C.1.0(123)"},
        {"/MRV5OKW-1-VP05.00\r\n", "OKW OM-- 1061904 123 | OKW OM-- 1061904 123"},
        {"/MRV5QV1-1-VP01.00\r\n", "QV1 OM-- 850000 123 | QV1 OM-- 850000 123"},
        {"/MRV5RX2-1-VP01.00\r\n", "RX2 ---- 987 x C.1.0(123) | RX2 ---- 987 x C.1.0(123)"},
        {"/MRV5TVR-1-V01.10\r\n", "TVR ---- 121000 x C.1.0(123) | TVR ---- 121000 x C.1.0(123)"},
        {"/MRV5TVR-1-VP01.62\r\n", "TVR ---- 121000 x C.1.0(123) | TVR ---- 121000 x C.1.0(123)"},
        {"/MRV5TVR-1-VP04.50\r\n", "TVR OM-- 121000 123 | TVR OM-- 121000 123"},
        {"/MRV5TVR-1-VP05.50\r\n", "TVR OM-- 121000 123 | TVR OM-- 121000 123"},
        {"/MRV5TVR-1-VP06.10\r\n", "TVR OM-- 121000 123 | TVR OM-- 121000 123"},
        {"/MRV5UB8-1-VP01.00\r\n", " ---- 1 x C.1.0(123) |  ---- 1 x C.1.0(123)"},
        {"/MRV5VONIR-1-VP03.00\r\n", "VONIR ---- 133390 x C.1.0(123) | VONIR ---- 133390 x C.1.0(123)"},
        {"/MRV5VONIR-1-VP04.20\r\n", "VONIR OM-- 347450 123 | VONIR OM-- 347450 123"},
        {"/MRV5VONIR-1-VP05.10\r\n", "VONIR OM-- 347450 123 | VONIR OM-- 347450 123"},
        {"/MRV5YUT-1-VP01.50\r\n", "YUT ---- 274750 x C.1.0(123) | YUT ---- 274750 x C.1.0(123)"},
        {"/MRV5YUT-1-VP02.08\r\n", "YUT OM-- 1061904 123 | YUT OM-- 1061904 123"},
        {"/MRV5YUT-1-VP02.20\r\n", "YUT OM-- 1061904 123 | YUT OM-- 1061904 123"},
        {"/MRV5YUT-1-VP03.10\r\n", "YUT OM-- 1061904 123 | YUT OM-- 1061904 123"},
        {"/MRV5YUTOKW-1-VP03.10\r\n", "OKW OM-- 1061904 123 | OKW OM-- 1061904 123"},
        {"/MRV5ZETUG-1-VP03.00\r\n", "ZETUG ---- 133390 x C.1.0(123) | ZETUG ---- 133390 x C.1.0(123)"},
        {"/MRV5ZETUG-1-VP04.10\r\n", "ZETUG OM-- 133390 123 | ZETUG OM-- 133390 123"},
        {"/MRV5ZUH-1-VP01.00\r\n", "ZUH ---- 75050 x C.1.0(123) | ZUH ---- 75050 x C.1.0(123)"},
        {"/MRV5xDIM-1-VP01.00\r\n", "xDIM ---- 251067 x C.1.0(123) | xDIM ---- 251067 x C.1.0(123)"},
        {"/MRV5xGUN-1-VP01.00\r\n", "xGUN ---- 251067 x C.1.0(123) | xGUN ---- 251067 x C.1.0(123)"},
        {"/MRV5xRU-1-VP01.05\r\n", "xRU ---- 251067 x C.1.0(123) | xRU ---- 251067 x C.1.0(123)"},
        {"/MRV5xRU-1-VP01.50\r\n", "xRU ---- 251067 x C.1.0(123) | xRU ---- 251067 x C.1.0(123)"},
        {"/MRV5xRU-1-VP02.10\r\n", "xRU ---- 251067 x C.1.0(123) | xRU ---- 251067 x C.1.0(123)"},
        {"/MRV5xRU-1-VP03.00\r\n", "xRU ---- 251067 x C.1.0(123) | xRU ---- 251067 x C.1.0(123)"},
        {"/MRV5xRU-1-VP04.10\r\n", "xRU ---- 251067 x C.1.0(123) | xRU ---- 251067 x C.1.0(123)"},
        {"/MRV5xRUxGUN-1-VP02.10\r\n", "xGUN ---- 251067 x C.1.0(123) | xGUN ---- 251067 x C.1.0(123)"},
        {"/MRV5xWOF-1-VP01.00\r\n", "xWOF ---- 251067 x C.1.0(123) | xWOF ---- 251067 x C.1.0(123)"},
        {"/MRV6PELQ-1-VP05.10\r\n", "PELQ OM-- 544800 123 | PELQ OM-- 544800 123"},
        {"/XYZ5ABC\r\n", " ---- 1 x C.1.0(123) |  ---- 1 x C.1.0(123)"},
        {"/MRV5OKW-1-VP03.00\r\n", "OKW OM-- 1061904 123 | OKW OM-- 1061904 123"},
        {"/EMH5\\@LZM-1\r\n", " --X- 1 x C.1.0(123) |  ---A 1 x C.1.0(123)"},
    };
    // The bindings refer to the table entries without copying them, which is enough because the
    // table outlives the loop.
    for (const auto &[header, expected] : pins) {
        SCOPED_TRACE(header);
        // Two independent calls, each with its own fields, so marks set by the first reading
        // cannot affect the second. When the code is empty, the separator's space and the empty
        // field's space stand side by side, giving the double space after the bar in rows such as
        // the one for "/XYZ5ABC".
        const QString got = adapterSummary(header, lcmNDaFR, mtMRV) + QStringLiteral(" | ") +
                            adapterSummary(header, lcmNDaProfile, mtAPA);
        // As above, the loop continues after a mismatch, and the trace tells which header the
        // difference belongs to.
        EXPECT_EQ(got.toStdString(), expected);
    }
}

// Pins which model codes belong to which group. The groups overlap but are not equal, so a code
// moved in one predicate must not silently move in another. In this table noBcc and ownSpeed are
// true only for codes that are also makers, and no code is in both makers and zmdFamily.
TEST(IdentificationTable, ModelCodeGroups)
{
    // One model code with the answer expected from each of the four predicates.
    struct Case
    {
        // The code as stored in typek after a decision, not a piece of the header. This is why
        // "QOJ" and "UB8", which occur in headers but lead to other codes or none, are expected in
        // no group.
        const char *typek;
        // The columns follow the order of the four expectations below. All four are bool, so two
        // swapped values in a row would still compile and would test the wrong group.
        bool makers, noBcc, ownSpeed, zmdFamily;
    };
    // Three codes break the pattern of the maker's group: xDIM is not in noBcc, and HN8 and RX2
    // are not in ownSpeed. The latter agrees with the Higher rows in Pins, where HN8 and RX2 move
    // to 19200 while KMO, BOWH and xDIM stay at 9600. The last rows pin the limits of the match:
    // an empty code, "kmo" in lower case and "KMO " with a trailing space belong to no group, so
    // the comparison must be exact and case-sensitive.
    const Case cases[] = {
        {"TVR", true, true, true, false},       {"KMO", true, true, true, false},
        {"ZUH", true, true, true, false},       {"GWD", true, true, true, false},
        {"HN8", true, true, false, false},      {"RX2", true, true, false, false},
        {"VONIR", true, true, true, false},     {"ZETUG", true, true, true, false},
        {"YUT", true, true, true, false},       {"xRU", true, true, true, false},
        {"xGUN", true, true, true, false},      {"PELQ", true, true, true, false},
        {"BOWH", true, true, true, false},      {"QV1", true, true, true, false},
        {"JQ3", true, true, true, false},       {"OKW", true, true, true, false},
        {"xWOF", true, true, true, false},      {"xDIM", true, false, true, false},
        {"LZQJ", false, false, false, false},   {"LZQJ(s)", false, false, false, false},
        {"LZQM", false, false, false, false},   {"LZM", false, false, false, false},
        {"ZMD", false, false, false, true},     {"ZFD", false, false, false, true},
        {"ZMG", false, false, false, true},     {"ZFG", false, false, false, true},
        {"LZQJ-XC", false, false, false, true}, {"ELSTER", false, false, false, true},
        {"EC9", false, false, false, true},     {"", false, false, false, false},
        {"QOJ", false, false, false, false},    {"UB8", false, false, false, false},
        {"kmo", false, false, false, false},    {"KMO ", false, false, false, false},
    };
    for (const Case &k : cases) {
        // Names the code in a failure message, since the expectations below are the same lines for
        // each row.
        SCOPED_TRACE(k.typek);
        // The four checks are separate expectations, so a code that is wrong in several groups
        // reports each of them in one run.
        EXPECT_EQ(isMakersCode(k.typek), k.makers);
        EXPECT_EQ(isNoBccCode(k.typek), k.noBcc);
        EXPECT_EQ(isOwnSpeedCode(k.typek), k.ownSpeed);
        EXPECT_EQ(isZmdFamilyCode(k.typek), k.zmdFamily);
    }
}
