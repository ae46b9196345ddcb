#pragma once

// The pieces the request commands of a section are built from: the conditions on the readout's
// `co_online` and `co_stany` bits, a builder that queues a command when its condition holds, and
// the command lists several sections share. Each section lists its request variants beside its
// row variants (`TOnlineSection::Requests`); `OnlineRequestCommands` runs the one the firmware
// value picks.

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>

#include <initializer_list>

namespace meter::online::request {

// A command's condition: it holds when any of the `online` bits of co_online or any of the
// `stany` bits of co_stany is set.
struct Cond
{
    quint32 online = 0;
    quint32 stany = 0;
};

constexpr Cond On(int bit)
{
    return {quint32{1} << bit, 0};
}
constexpr Cond E(int bit)
{
    return {0, quint32{1} << bit};
}
constexpr Cond DT{0x3, 0}; // date or time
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

// A command, its condition and, for a register question that does not name the register it
// reads ("R1_REG3C()"), the code the meter's answer carries ("0.4." of the decoder's rows).
struct Cmd
{
    const char *text;
    Cond cond;
    const char *answers = nullptr;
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
    Builder(quint32 on, quint32 st, QByteArrayView typek, int mrvSoft, int softByte)
        : m_on(on), m_st(st), m_typek(typek), m_mrvSoft(mrvSoft), m_softByte(softByte)
    {
    }

    QByteArrayView typek() const { return m_typek; }
    int mrvSoft() const { return m_mrvSoft; }
    int softByte() const { return m_softByte; }

    bool has(Cond c) const { return (m_on & c.online) || (m_st & c.stany); }
    void add(const QByteArray &text, Cond c, const QByteArray &answers = {})
    {
        if (!has(c))
            return;
        m_out << text;
        if (!answers.isEmpty())
            m_answers.insert(text, {answers});
    }
    void add(std::initializer_list<Cmd> cmds)
    {
        for (const Cmd &c : cmds)
            add(QByteArray(c.text), c.cond, c.answers ? QByteArray(c.answers) : QByteArray());
    }
    // "<prefix>0()" .. "<prefix>4()" on E base .. base + 4.
    void energy(const char *prefix, int eBase);
    void eFive() { energy("R1E", 0); }
    void eTwenty();
    void eQuadrants();
    void yutQuadrants();
    // A register list, queued in pieces of 16 identifiers (at least one command).
    void registers(const char *command, std::initializer_list<Id> head,
                   std::initializer_list<IdGroup> groups);
    // The multi-value request with its flag word; `uiLow` places U and I one bit lower (JQ3).
    void multiValue(bool uiLow, bool withX, bool firmwareFrom300);
    QList<QByteArray> take() { return std::move(m_out); }
    // The codes of the answers to the commands queued that do not name their register.
    QHash<QByteArray, QList<QByteArray>> answerCodes() const { return m_answers; }

private:
    quint32 m_on;
    quint32 m_st;
    QByteArrayView m_typek;
    int m_mrvSoft;
    int m_softByte;
    QList<QByteArray> m_out;
    QHash<QByteArray, QList<QByteArray>> m_answers;
};

// Register lists of the maker's meters ("R1REGS(" / "R3REGS(" with `cmd`).
void listA(Builder &b, const char *cmd);
void listB(Builder &b, const char *cmd);
void listC(Builder &b, const char *cmd);
void listD(Builder &b, const char *cmd);
void listE(Builder &b, const char *cmd);
void listF(Builder &b, const char *cmd);

// The mnemonic lists that several models share.
void mnemonicFive(Builder &b);          // date-time, D+, P, Per (C0), E-five
void mnemonicDemandsTwenty(Builder &b); // date-time, four demands, P, Q, U, I, Per, E-twenty
void mnemonicWithS(Builder &b);         // VONIR and ZETUG 100-299, YUT 100-199
void mnemonicC1Twenty(Builder &b);      // xRU from 200, xWOF, xDIM, xGUN

// The OBIS register reads of ELSTER, LZQJ-XC and EC9: `suffix` is ".7.0()" or ".25()".
void obisEnergies(Builder &b);
void obisPowers(Builder &b, const char *suffix, bool withExport);

// "R1_REG<id>()" for the energy registers E0 .. E19 in order; each answers with its register
// "k.8.t" (k: A+, A-, R+, R-; t: total, tariffs 1 to 4).
void emhRegisters(Builder &b, std::initializer_list<const char *> e0to19);

} // namespace meter::online::request
