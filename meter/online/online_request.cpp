#include "meter/online/online_request.h"

#include <initializer_list>

namespace meter::online {

namespace {

// A command's condition: it holds when any of the `online` bits of co_online or any of the
// `stany` bits of co_stany is set.
struct Cond
{
    quint32 online = 0;
    quint32 stany = 0;
};

constexpr Cond On(int bit) { return {quint32{1} << bit, 0}; }
constexpr Cond E(int bit) { return {0, quint32{1} << bit}; }
constexpr Cond T{0x3, 0};
constexpr Cond P{0x3C, 0};
constexpr Cond Q{0x3C0, 0};
constexpr Cond S{0x3C00, 0};
constexpr Cond D{0x3C000, 0};
constexpr Cond DPlus = On(14), DMinus = On(15), DRPlus = On(16), DRMinus = On(17);
constexpr Cond U{0x1C0000, 0};
constexpr Cond I{0xE00000, 0};
constexpr Cond X{0x7000000, 0};
constexpr Cond Per{0x18000000, 0};
constexpr Cond Per1 = On(27), Per2 = On(28);

struct Cmd
{
    const char *text;
    Cond cond;
};

// One group of register identifiers: the total's identifier and four tariff identifiers from
// `firstTariff` on, asked by co_stany bits eBase .. eBase + 4.
struct IdGroup
{
    int total;
    int firstTariff;
    int eBase;
};

struct Id
{
    const char *id;
    Cond cond;
};

class Builder
{
public:
    Builder(quint32 on, quint32 st) : m_on(on), m_st(st) {}

    bool has(Cond c) const { return (m_on & c.online) || (m_st & c.stany); }
    void add(const QByteArray &text, Cond c)
    {
        if (has(c))
            m_out << text;
    }
    void add(std::initializer_list<Cmd> cmds)
    {
        for (const Cmd &c : cmds)
            add(QByteArray(c.text), c.cond);
    }
    // "<prefix>0()" .. "<prefix>4()" on E base .. base + 4.
    void energy(const char *prefix, int eBase)
    {
        for (int t = 0; t < 5; ++t)
            add(QByteArray(prefix) + QByteArray::number(t) + "()", E(eBase + t));
    }
    void eFive() { energy("R1E", 0); }
    void eTwenty()
    {
        energy("R1EPP", 0);
        energy("R1EPM", 5);
        energy("R1EQP", 10);
        energy("R1EQM", 15);
    }
    void eQuadrants()
    {
        energy("R1EPP", 0);
        energy("R1EPM", 5);
        energy("R1EQ1", 10);
        energy("R1EQ2", 10);
        energy("R1EQ3", 15);
        energy("R1EQ4", 15);
    }
    void yutQuadrants()
    {
        for (int q = 1; q <= 4; ++q)
            add("R1EQ" + QByteArray::number(q) + "0()", E(20));
        for (int t = 1; t <= 4; ++t)
            for (int q = 1; q <= 4; ++q)
                add("R1EQ" + QByteArray::number(q) + QByteArray::number(t) + "()", E(21));
    }
    // A register list, queued in pieces of 16 identifiers (at least one command).
    void registers(const char *command, std::initializer_list<Id> head, std::initializer_list<IdGroup> groups)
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
        do {
            m_out << QByteArray(command) + ids.mid(at, 32) + ")";
            at += 32;
        } while (at < ids.size());
    }
    // The multi-value request with its flag word; `uiLow` places U and I one bit lower (JQ3).
    void multiValue(bool uiLow, bool withX, bool firmwareFrom300)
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
    QList<QByteArray> take() { return std::move(m_out); }

private:
    quint32 m_on;
    quint32 m_st;
    QList<QByteArray> m_out;
};

constexpr std::initializer_list<IdGroup> GroupsA = {{0x60, 0x10, 0}, {0x61, 0x14, 5}, {0x62, 0x18, 10}, {0x63, 0x1C, 15}};
constexpr std::initializer_list<IdGroup> GroupsB = {{0x60, 0x10, 0},  {0x61, 0x14, 5},  {0x62, 0x18, 10},
                                                    {0x63, 0x1C, 10}, {0x64, 0x20, 15}, {0x65, 0x24, 15}};

void listA(Builder &b, const char *cmd)
{
    b.registers(cmd, {{"02", T}, {"70", D}, {"74", P}, {"75", Q}, {"7E", U}, {"7F", I}, {"E4E5", Per}}, GroupsA);
}
void listB(Builder &b, const char *cmd)
{
    b.registers(cmd, {{"02", T}, {"70", D}, {"74", P}, {"75", Q}, {"7E", U}, {"7F", I}, {"EBEC", Per}}, GroupsB);
}
void listC(Builder &b, const char *cmd)
{
    b.registers(cmd,
                {{"02", On(0)}, {"03", On(1)}, {"74", P}, {"70", D}, {"7E", U}, {"7F", I}, {"E4", Per1}, {"E5", Per2}},
                {{0x60, 0x10, 0}});
}
void listD(Builder &b, const char *cmd)
{
    b.registers(cmd,
                {{"02", On(0)}, {"03", On(1)}, {"74", P}, {"75", Q}, {"76", S}, {"70", D}, {"7E", U}, {"7F", I},
                 {"E4", Per1}, {"E5", Per2}},
                GroupsA);
}
void listE(Builder &b, const char *cmd)
{
    b.registers(cmd,
                {{"02", On(0)}, {"03", On(1)}, {"74", P}, {"75", Q}, {"76", S}, {"70", D}, {"7E", U}, {"7F", I},
                 {"E4", Per1}, {"E5", Per2}},
                {{0x4A, 0x10, 0}, {0x4B, 0x14, 5}, {0x4C, 0x18, 10}, {0x4D, 0x1C, 15}});
}
void listF(Builder &b, const char *cmd)
{
    b.registers(cmd,
                {{"02", On(0)}, {"03", On(1)}, {"64", P}, {"65", Q}, {"66", S}, {"60", D}, {"6E", U}, {"6F", I},
                 {"E4", Per1}, {"E5", Per2}},
                {{0x32, 0x10, 0}, {0x33, 0x14, 5}, {0x34, 0x18, 10}, {0x35, 0x1C, 15}});
}

// The mnemonic lists that several models share.
void mnemonicFive(Builder &b, const char *period)  // T, D+, P, Per, E-five
{
    b.add({{"R1T()", T}, {"R1PN()", DPlus}, {"R1P()", P}, {period, Per}});
    b.eFive();
}
void mnemonicDemandsTwenty(Builder &b)  // T, four demands, P, Q, U, I, Per, E-twenty
{
    b.add({{"R1T()", T},   {"R1PPN()", DPlus}, {"R1PMN()", DMinus}, {"R1QPN()", DRPlus}, {"R1QMN()", DRMinus},
           {"R1P()", P},   {"R1Q()", Q},       {"R1U()", U},        {"R1I()", I},        {"R1C0()", Per}});
    b.eTwenty();
}
void mnemonicWithS(Builder &b)  // VONIR and ZETUG 100-299, YUT 100-199
{
    b.add({{"R1T()", T}, {"R1PN()", D}, {"R1P()", P}, {"R1Q()", Q}, {"R1S()", S}, {"R1U()", U}, {"R1I()", I},
           {"R1C0()", Per}});
    b.eTwenty();
}
void mnemonicC1Twenty(Builder &b)  // xRU from 200, xWOF, xDIM, xGUN
{
    b.add({{"R1T()", T}, {"R1PN()", DPlus}, {"R1P()", P}, {"R1Q()", Q}, {"R1U()", U}, {"R1I()", I}, {"R1C1()", Per}});
    b.eTwenty();
}

// The OBIS register reads of ELSTER, LZQJ-XC and EC9: `power` is ".7.0()" or ".25()".
void obisEnergies(Builder &b)
{
    for (int q = 1; q <= 4; ++q)
        for (int t = 0; t < 5; ++t)
            b.add("R5" + QByteArray::number(q) + ".8." + QByteArray::number(t) + "()", E((q - 1) * 5 + t));
}
constexpr int PhaseCodes[12] = {1, 21, 41, 61, 3, 23, 43, 63, 9, 29, 49, 69};  // on 2 .. on 13
constexpr int UICodes[6] = {32, 52, 72, 31, 51, 71};                          // on 18 .. on 23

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

void emhRegisters(Builder &b, std::initializer_list<const char *> e0to19)
{
    int bit = 0;
    for (const char *r : e0to19)
        b.add(QByteArray("R1_REG") + r + "()", E(bit++));
}

} // namespace

QList<QByteArray> OnlineRequestCommands(QByteArrayView typek, int mrvSoft, int softByte, quint32 co_online,
                                        quint32 co_stany)
{
    Builder b(co_online, co_stany);
    if (typek == "TVR") {
        const int v = mrvSoft;
        if (v < 120) {
            b.add({{"R1T()", T}, {"R1P()", P}, {"R1C1()", Per}});
            b.eFive();
        } else if (v <= 499) {
            mnemonicFive(b, "R1C0()");
        } else {
            b.add({{"R1T()", T}, {"R1P()", P}, {"R1U()", U}, {"R1I()", I}});
            b.eFive();
        }
    }
    if (typek == "PELQ") {
        const int v = softByte;
        if (v == 1)
            mnemonicDemandsTwenty(b);
        else if (v == 2)
            listA(b, "R3REGS(");
        else if (v == 3 || v == 4)
            listB(b, "R3REGS(");
    }
    if (typek == "BOWH") {
        const int v = softByte;
        if (v == 1 || v == 2)
            listA(b, "R3REGS(");
        else if (v == 3)
            listB(b, "R3REGS(");
    }
    if (typek == "QV1" || typek == "JQ3") {
        const bool qv1 = typek == "QV1";
        b.multiValue(!qv1, qv1, softByte * 100 >= 300);
        b.add({{"R1C8E()", Per1}, {"R1C92()", Per2}});
        b.eQuadrants();
    }
    if (typek == "xRU") {
        const int v = mrvSoft;
        if (v >= 100 && v <= 199) {
            b.add({{"R1T()", T}, {"R1PN()", DPlus}, {"R1P()", P}, {"R1U()", U}, {"R1I()", I}, {"R1C0()", Per}});
            b.eFive();
        } else if (v >= 200) {
            mnemonicC1Twenty(b);
        }
    }
    if (typek == "xWOF" || typek == "xDIM" || typek == "xGUN")
        mnemonicC1Twenty(b);
    if (typek == "GWD") {
        const int v = mrvSoft;
        if (v >= 120 && v <= 299)
            mnemonicFive(b, "R1C0()");
        else if (v >= 300 && v <= 399)
            listC(b, "R1REGS(");
    }
    if (typek == "KMO") {
        const int v = mrvSoft;
        if (v < 120) {
            b.add({{"R1T()", T}, {"R1P()", P}, {"R1C1()", Per}});
            b.eFive();
        } else if (v <= 299) {
            mnemonicFive(b, "R1C0()");
        } else if (v <= 399) {
            listC(b, "R1REGS(");
        } else {
            mnemonicDemandsTwenty(b);
        }
    }
    if (typek == "VONIR") {
        const int v = mrvSoft;
        if (v >= 100 && v <= 299)
            mnemonicWithS(b);
        else if (v >= 300 && v <= 399)
            listD(b, "R1REGS(");
        else if (v >= 400 && v <= 499)
            listD(b, "R3REGS(");
        else if ((v >= 500 && v <= 503) || v == 601)
            listE(b, "R3REGS(");
        else if (v >= 504)
            listF(b, "R3REGS(");
    }
    if (typek == "ZETUG") {
        const int v = mrvSoft;
        if (v >= 100 && v <= 299)
            mnemonicWithS(b);
        else if (v >= 300 && v <= 399)
            listD(b, "R1REGS(");
        else if (v >= 400)
            listD(b, "R3REGS(");
    }
    if (typek == "LZQM" || typek == "LZQJ(s)") {
        const int v = typek == "LZQJ(s)" ? 28 : softByte;
        b.add({{"R1_REG03()", On(0)}, {"R1_REG02()", On(1)}, {"R1_REG3C()", DPlus}, {"R1_REG4C()", DMinus},
               {"R1_REG5C()", DRPlus}, {"R1_REG5E()", DRMinus}, {"R1_REGE2()", P}, {"R1_REG73()", On(6)},
               {"R1_REG70()", On(7)}, {"R1_REG71()", On(8)}, {"R1_REG72()", On(9)}, {"R1_REG77()", On(10)},
               {"R1_REG74()", On(11)}, {"R1_REG75()", On(12)}, {"R1_REG76()", On(13)}, {"R1_REGE0()", U},
               {"R1_REGE1()", I}});
        if (v <= 29)
            b.add({{"R1_REG04()", Per1}});
        else
            b.add({{"R1_REG04()", Per1}, {"R1_REG1F()", Per2}});
        emhRegisters(b, {"10", "20", "21", "22", "23", "11", "24", "25", "26", "27",
                         "12", "28", "29", "2A", "2B", "13", "2C", "2D", "2E", "2F"});
    }
    if (typek == "LZQJ") {
        b.add({{"R1_REG03()", On(0)}, {"R1_REG02()", On(1)}, {"R1_REG30()", DPlus}, {"R1_REG34()", DMinus},
               {"R1_REG38()", DRPlus}, {"R1_REG3C()", DRMinus}, {"R1_REGB1()", P}, {"R1_REGB2()", Q},
               {"R1_REGB3()", S}, {"R1_REGAF()", U}, {"R1_REGB0()", I}, {"R1_REG04()", Per1}, {"R1_lp()", Per2}});
        emhRegisters(b, {"18", "40", "42", "44", "46", "1A", "48", "4A", "4C", "4E",
                         "1C", "50", "52", "54", "56", "1E", "58", "5A", "5C", "5E"});
    }
    if (typek == "LZM") {
        b.add({{"R1_REG03()", On(0)}, {"R1_REG02()", On(1)}, {"R1_REG07()", DPlus}, {"R1_REG12()", Per},
               {"R1_P()", P}, {"R1_REG04()", E(1)}, {"R1_REG05()", E(2)}, {"R1_REG06()", E(3)}});
    }
    if (typek == "YUT") {
        const int v = mrvSoft;
        if (v >= 100 && v <= 199) {
            mnemonicWithS(b);
        } else if (v >= 200 && v <= 207) {
            b.add({{"R1T()", T}, {"R1PPN()", DPlus}, {"R1PMN()", DMinus}, {"R1QPN()", DRPlus}, {"R1QMN()", DRMinus}});
            for (const char *q : {"P", "Q", "S"}) {
                const int base = *q == 'P' ? 2 : *q == 'Q' ? 6 : 10;
                for (int k = 0; k < 4; ++k)
                    b.add("R1" + QByteArray(q) + "(" + QByteArray::number(k) + ")", On(base + k));
            }
            for (int k = 1; k <= 3; ++k)
                b.add("R1U(" + QByteArray::number(k) + ")", On(17 + k));
            for (int k = 1; k <= 3; ++k)
                b.add("R1I(" + QByteArray::number(k) + ")", On(20 + k));
            b.add({{"R1C0()", Per}});
            b.eTwenty();
            b.yutQuadrants();
        } else if (v >= 208) {
            b.multiValue(false, true, v >= 300);
            b.add({{"R1C0()", Per}});
            b.eTwenty();
            b.yutQuadrants();
        }
    }
    if (typek == "ELSTER") {
        b.add({{"R50.9.2()", On(0)}, {"R50.9.1()", On(1)}, {"R51.4.0()", DPlus}, {"R52.4.0()", DMinus}});
        obisPowers(b, ".7.0()", true);
        obisEnergies(b);
    }
    if (typek == "LZQJ-XC" || typek == "EC9") {
        b.add({{"R50.9.2()", On(0)}, {"R50.9.1()", On(1)}, {"R51.4.0()", DPlus}, {"R52.4.0()", DMinus},
               {"R53.4.0()", DRPlus}, {"R54.4.0()", DRMinus}});
        obisPowers(b, typek == "EC9" ? ".25()" : ".7.0()", false);
        obisEnergies(b);
    }
    return b.take();
}

} // namespace meter::online
