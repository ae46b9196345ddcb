/*
 * Builds the list of read commands for a meter model from two bit masks and the firmware values.
 * The model's family row leads to its online section, and the first request variant that covers
 * the firmware runs on a Builder, mostly through the shared lists defined here. The Builder queues
 * commands in call order and tests the masks as it goes, so a list can name everything a model
 * knows. The answer codes come from the same path, run with all mask bits set.
 */
#include "meter/online/online_request.h"

#include "meter/families/meter_families.h"
#include "meter/online/online_decoder.h"
#include "meter/online/online_request_builder.h"

namespace meter::online {

namespace request {

// Bit eBase asks for the total and the next four bits for tariffs 1 to 4. With prefix "R1EPP",
// base 0 and co_stany 0x5 this queues "R1EPP0()" and "R1EPP2()".
void Builder::energy(const char *prefix, int eBase)
{
    for (int t = 0; t < 5; ++t)
        add(QByteArray(prefix) + QByteArray::number(t) + "()", E(eBase + t));
}

void Builder::eTwenty()
{
    energy("R1EPP", 0);
    energy("R1EPM", 5);
    energy("R1EQP", 10);
    energy("R1EQM", 15);
}

// Quadrants 1 and 2 share the R+ bits 10 to 14, quadrants 3 and 4 the R- bits 15 to 19, so one bit
// asks for two registers: bit 12 queues "R1EQ12()" and "R1EQ22()".
void Builder::eQuadrants()
{
    energy("R1EPP", 0);
    energy("R1EPM", 5);
    energy("R1EQ1", 10);
    energy("R1EQ2", 10);
    energy("R1EQ3", 15);
    energy("R1EQ4", 15);
}

// Just two bits steer these 20 commands: bit 20 asks for the four quadrant totals, bit 21 for all
// 16 tariff registers at once.
void Builder::yutQuadrants()
{
    for (int q = 1; q <= 4; ++q)
        add("R1EQ" + QByteArray::number(q) + "0()", E(20));
    for (int t = 1; t <= 4; ++t)
        for (int q = 1; q <= 4; ++q)
            add("R1EQ" + QByteArray::number(q) + QByteArray::number(t) + "()", E(21));
}

// `command` must end with its opening parenthesis; only the closing one is added here. Identifiers
// are joined as pairs of hexadecimal digits without a separator, so each must have an even length,
// or the pairs behind it shift. In the group {0x61, 0x14, 5}, bit 5 adds "61" and bit 7 adds "15".
void Builder::registers(const char *command, std::initializer_list<Id> head,
                        std::initializer_list<IdGroup> groups)
{
    QByteArray ids;
    for (const Id &i : head)
        if (has(i.cond))
            ids += i.id;
    for (const IdGroup &g : groups) {
        if (has(E(g.eBase)))
            ids += QByteArray::number(g.total, 16).toUpper().rightJustified(2, '0');
        for (int t = 0; t < 4; ++t)
            if (has(E(g.eBase + 1 + t)))
                ids += QByteArray::number(g.firstTariff + t, 16).toUpper().rightJustified(2, '0');
    }
    qsizetype at = 0;
    // A cut after 32 characters falls between two identifiers, so 17 of them make two commands.
    // The test stands at the end, so an empty list still queues one command with empty
    // parentheses.
    do {
        m_out << QByteArray(command) + ids.mid(at, 32) + ")";
        at += 32;
    } while (at < ids.size());
}

// Each condition sets its flag if any of its bits is requested, so one phase is enough to ask for
// the whole quantity. P and U with `uiLow` false give 0x0040 | 0x0400, sent as "R3MOM(0440)". The
// command is queued even when no flag is set, and `firmwareFrom300` has an effect only together
// with `withX`.
void Builder::multiValue(bool uiLow, bool withX, bool firmwareFrom300)
{
    quint16 w = 0;
    auto set = [&](Cond c, quint16 bits) {
        if (has(c))
            w |= bits;
    };
    set(P, 0x0040);
    set(Q, 0x0080);
    set(S, 0x0100);
    set(DPlus, 0x0001);
    set(DMinus, 0x0002);
    set(DRPlus, 0x000C);
    set(DRMinus, 0x0030);
    set(U, uiLow ? 0x0200 : 0x0400);
    set(I, uiLow ? 0x0400 : 0x0800);
    if (withX) {
        set(X, 0x2000);
        if (firmwareFrom300)
            set(X, 0x4000);
    }
    m_out << "R3MOM(" + QByteArray::number(w, 16).toUpper().rightJustified(4, '0') + ")";
}

namespace {

constexpr std::initializer_list<IdGroup> GroupsA = {
    {0x60, 0x10, 0}, {0x61, 0x14, 5}, {0x62, 0x18, 10}, {0x63, 0x1C, 15}};
// Two groups each share the bases 10 and 15, as in eQuadrants: bit 12 adds both "19" and "1D".
constexpr std::initializer_list<IdGroup> GroupsB = {{0x60, 0x10, 0},  {0x61, 0x14, 5},  {0x62, 0x18, 10},
                                                    {0x63, 0x1C, 10}, {0x64, 0x20, 15}, {0x65, 0x24, 15}};

} // namespace

// "E4E5" is two identifiers under one condition, so either period bit asks for both. Likewise "02"
// is asked for when only the time is wanted.
void listA(Builder &b, const char *cmd)
{
    b.registers(cmd, {{"02", DT}, {"70", D}, {"74", P}, {"75", Q}, {"7E", U}, {"7F", I}, {"E4E5", Per}},
                GroupsA);
}

void listB(Builder &b, const char *cmd)
{
    b.registers(cmd, {{"02", DT}, {"70", D}, {"74", P}, {"75", Q}, {"7E", U}, {"7F", I}, {"EBEC", Per}},
                GroupsB);
}

// Unlike listA, date and time, and the two periods, each have their own bit here. Of the energies
// only bits 0 to 4 are served.
void listC(Builder &b, const char *cmd)
{
    b.registers(cmd,
                {{"02", On(0)},
                 {"03", On(1)},
                 {"74", P},
                 {"70", D},
                 {"7E", U},
                 {"7F", I},
                 {"E4", Per1},
                 {"E5", Per2}},
                {{0x60, 0x10, 0}});
}

// The maker's list with date, time, P, Q, S, the demands, U, I and the two periods, then the
// energy register groups `groups`.
void listWithS(Builder &b, const char *cmd, std::initializer_list<IdGroup> groups)
{
    b.registers(cmd,
                {{"02", On(0)},
                 {"03", On(1)},
                 {"74", P},
                 {"75", Q},
                 {"76", S},
                 {"70", D},
                 {"7E", U},
                 {"7F", I},
                 {"E4", Per1},
                 {"E5", Per2}},
                groups);
}

void listD(Builder &b, const char *cmd)
{
    listWithS(b, cmd, GroupsA);
}

void listE(Builder &b, const char *cmd)
{
    listWithS(b, cmd, {{0x4A, 0x10, 0}, {0x4B, 0x14, 5}, {0x4C, 0x18, 10}, {0x4D, 0x1C, 15}});
}

void listF(Builder &b, const char *cmd)
{
    b.registers(cmd,
                {{"02", On(0)},
                 {"03", On(1)},
                 {"64", P},
                 {"65", Q},
                 {"66", S},
                 {"60", D},
                 {"6E", U},
                 {"6F", I},
                 {"E4", Per1},
                 {"E5", Per2}},
                {{0x32, 0x10, 0}, {0x33, 0x14, 5}, {0x34, 0x18, 10}, {0x35, 0x1C, 15}});
}

void mnemonicFive(Builder &b)
{
    b.add({{"R1T()", DT}, {"R1PN()", DPlus}, {"R1P()", P}, {"R1C0()", Per}});
    b.eFive();
}

void mnemonicDemandsTwenty(Builder &b)
{
    b.add({{"R1T()", DT},
           {"R1PPN()", DPlus},
           {"R1PMN()", DMinus},
           {"R1QPN()", DRPlus},
           {"R1QMN()", DRMinus},
           {"R1P()", P},
           {"R1Q()", Q},
           {"R1U()", U},
           {"R1I()", I},
           {"R1C0()", Per}});
    b.eTwenty();
}

// Any of the four demand bits queues the single "R1PN()"; mnemonicFive and mnemonicC1Twenty queue
// it for A+ alone.
void mnemonicWithS(Builder &b)
{
    b.add({{"R1T()", DT},
           {"R1PN()", D},
           {"R1P()", P},
           {"R1Q()", Q},
           {"R1S()", S},
           {"R1U()", U},
           {"R1I()", I},
           {"R1C0()", Per}});
    b.eTwenty();
}

void mnemonicC1Twenty(Builder &b)
{
    b.add({{"R1T()", DT},
           {"R1PN()", DPlus},
           {"R1P()", P},
           {"R1Q()", Q},
           {"R1U()", U},
           {"R1I()", I},
           {"R1C1()", Per}});
    b.eTwenty();
}

// The text after "R5" is the OBIS code. Quantity 3 with tariff 2 is bit 2 * 5 + 2 = 12 and gives
// "R53.8.2()".
void obisEnergies(Builder &b)
{
    for (int q = 1; q <= 4; ++q)
        for (int t = 0; t < 5; ++t)
            b.add("R5" + QByteArray::number(q) + ".8." + QByteArray::number(t) + "()", E((q - 1) * 5 + t));
}
// The position in these tables fixes the co_online bit, so the order must follow the masks P, Q, S
// and then U, I: total, L1, L2, L3 for the powers, the three phases for U and I.
constexpr int PhaseCodes[12] = {1, 21, 41, 61, 3, 23, 43, 63, 9, 29, 49, 69}; // on 2 .. on 13
constexpr int UICodes[6] = {32, 52, 72, 31, 51, 71};                          // on 18 .. on 23

// The export register is the import code plus one and hangs on the same bit: bit 3 with suffix
// ".7.0()" queues "R521.7.0()" and, with `withExport`, "R522.7.0()" right behind it.
void obisPowers(Builder &b, const char *suffix, bool withExport)
{
    for (int k = 0; k < 12; ++k) {
        b.add("R5" + QByteArray::number(PhaseCodes[k]) + suffix, On(2 + k));
        if (withExport)
            b.add("R5" + QByteArray::number(PhaseCodes[k] + 1) + suffix, On(2 + k));
    }
    for (int k = 0; k < 6; ++k)
        b.add("R5" + QByteArray::number(UICodes[k]) + suffix, On(18 + k));
}

// An entry's position decides both its bit and its answer code: position 7 is bit 7 and answers as
// "1.8.2". Leaving out or inserting an entry would shift the meaning of all that follow.
void emhRegisters(Builder &b, std::initializer_list<const char *> e0to19)
{
    int bit = 0;
    for (const char *r : e0to19) {
        const QByteArray code = QByteArray::number(bit / 5) + ".8." + QByteArray::number(bit % 5);
        b.add(QByteArray("R1_REG") + r + "()", E(bit), code);
        ++bit;
    }
}

} // namespace request

namespace {

// The online section the family row of `typek` names.
const TOnlineSection *sectionOfFamily(QByteArrayView typek)
{
    // Section number 0 means that the family has no online section. A null result makes
    // buildRequest queue nothing, so the caller gets an empty list.
    const families::MeterFamily *family = families::familyOf(typek);
    if (!family || family->onlineSection == 0)
        return nullptr;
    for (const TOnlineSection &section : onlineSections()) {
        if (section.No == family->onlineSection)
            return &section;
    }
    return nullptr;
}

} // namespace

namespace {

// The request variant of `typek`'s section for its firmware, run on the builder.
void buildRequest(request::Builder &b, QByteArrayView typek, int mrvSoft, int softByte)
{
    if (const TOnlineSection *section = sectionOfFamily(typek)) {
        const int firmware = section->RequestFirmware == TOnlineFirmware::MRVSoft    ? mrvSoft
                             : section->RequestFirmware == TOnlineFirmware::SoftByte ? softByte
                                                                                     : 0;
        // The first match wins and both bounds are inclusive, so the order of the variants matters
        // where ranges overlap. A section with TOnlineFirmware::None skips the range test and runs
        // its first variant.
        for (const TOnlineRequestVariant &v : section->Requests) {
            if (section->RequestFirmware != TOnlineFirmware::None &&
                (firmware < v.SoftFrom || firmware > v.SoftTo))
                continue;
            v.Build(b);
            break;
        }
    }
}

} // namespace

QList<QByteArray> OnlineRequestCommands(QByteArrayView typek, int mrvSoft, int softByte, quint32 co_online,
                                        quint32 co_stany)
{
    // The builder keeps only a view of `typek`, so the caller's bytes must stay alive during the
    // call. take() moves the queue out and is therefore the last use of the builder.
    request::Builder b(co_online, co_stany, typek, mrvSoft, softByte);
    buildRequest(b, typek, mrvSoft, softByte);
    return b.take();
}

QHash<QByteArray, QList<QByteArray>> OnlineAnswerCodes(QByteArrayView typek, int mrvSoft, int softByte)
{
    // Builder::add records an answer code only for a command it queues, so all bits are set here
    // to reach every command of the variant.
    request::Builder b(~quint32{0}, ~quint32{0}, typek, mrvSoft, softByte);
    buildRequest(b, typek, mrvSoft, softByte);
    return b.answerCodes();
}

} // namespace meter::online
