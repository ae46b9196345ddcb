// The command lists of an online readout request, as exact texts.
#include "meter/online/online_request.h"

#include <gtest/gtest.h>

using meter::online::OnlineRequestCommands;
using L = QList<QByteArray>;

namespace {

// Compares the commands made for an online request with exact lists, so their order counts as well
// as their text. The model name picks the command set, the firmware number or the soft byte its
// variant, and the masks on and st its contents. Depending on the variant, a bit becomes a command
// of its own, an identifier in a register list or a flag in a hex word. An empty list means that
// there is nothing to send. Note that softByte comes last here but third in OnlineRequestCommands.
L req(const char *typek, int mrv, quint32 on, quint32 st, int softByte = 0)
{
    return OnlineRequestCommands(typek, mrv, softByte, on, st);
}

TEST(OnlineRequest, TvrAsksForDateTimeAndPowerInEveryVariant)
{
    for (int v : {100, 119, 120, 499, 500, 700})
        EXPECT_EQ(req("TVR", v, 0x3F, 0), (L{"R1T()", "R1P()"})) << v;
    const quint32 dPlus = 1u << 14;
    // Bit 14 gives a command at firmware 120 and 499 but not at 119 and 500, the first values
    // outside that range.
    EXPECT_EQ(req("TVR", 119, dPlus, 0), L{});
    EXPECT_EQ(req("TVR", 120, dPlus, 0), L{"R1PN()"});
    EXPECT_EQ(req("TVR", 499, dPlus, 0), L{"R1PN()"});
    EXPECT_EQ(req("TVR", 500, dPlus, 0), L{});
    for (int v : {119, 120, 499})
        EXPECT_EQ(req("TVR", v, 1u << 18, 0), L{}) << v;
    EXPECT_EQ(req("TVR", 500, 1u << 18, 0), L{"R1U()"});
    EXPECT_EQ(req("TVR", 119, 1u << 28, 0x1F),
              (L{"R1C1()", "R1E0()", "R1E1()", "R1E2()", "R1E3()", "R1E4()"}));
    EXPECT_EQ(req("TVR", 120, 1u << 27, 0x2), (L{"R1C0()", "R1E1()"}));
}

TEST(OnlineRequest, KmoAndGwdVariants)
{
    EXPECT_EQ(req("KMO", 400, 1u << 15, 0), L{"R1PMN()"});
    EXPECT_EQ(req("KMO", 400, 0x3 | 1u << 6 | 1u << 21, 1u << 15),
              (L{"R1T()", "R1Q()", "R1I()", "R1EQM0()"}));
    // At firmware 300 the bits become two-digit identifiers in one command, where 400 sends
    // separate commands.
    EXPECT_EQ(req("KMO", 300, 0x3 | 1u << 27 | 1u << 28, 0x3), L{"R1REGS(0203E4E56010)"});
    EXPECT_EQ(req("GWD", 119, 0x3F, 0x1F), L{});
    EXPECT_EQ(req("GWD", 400, 0x3F, 0x1F), L{});
    // An empty request at 399 still gives R1REGS(), while 119 and 400 give no command even for set
    // bits.
    EXPECT_EQ(req("GWD", 399, 0, 0), L{"R1REGS()"});
}

TEST(OnlineRequest, RegisterListsComeInPiecesOfSixteenIdentifiers)
{
    EXPECT_EQ(req("PELQ", 0, 0x3, 0x1, 2), L{"R3REGS(0260)"});
    const QByteArray all = "02"
                           "70"
                           "74"
                           "75"
                           "7E"
                           "7F"
                           "EB"
                           "EC"
                           "60"
                           "10"
                           "11"
                           "12"
                           "13"
                           "61"
                           "14"
                           "15"
                           "16"
                           "17"
                           "62"
                           "18"
                           "19"
                           "1A"
                           "1B"
                           "63"
                           "1C"
                           "1D"
                           "1E"
                           "1F"
                           "64"
                           "20"
                           "21"
                           "22"
                           "23"
                           "65"
                           "24"
                           "25"
                           "26"
                           "27";
    // 76 characters are 38 identifiers of two digits, so the three pieces hold 16, 16 and 6 of
    // them, or 32, 32 and 12 characters.
    ASSERT_EQ(all.size(), 76);
    const L three{"R3REGS(" + all.mid(0, 32) + ")", "R3REGS(" + all.mid(32, 32) + ")",
                  "R3REGS(" + all.mid(64) + ")"};
    EXPECT_EQ(req("PELQ", 0, 0x1FFFFFFF, 0xFFFFF, 3), three);
    EXPECT_EQ(req("PELQ", 0, 0x1FFFFFFF, 0xFFFFF, 4), three);
    EXPECT_EQ(req("BOWH", 0, 0x1FFFFFFF, 0xFFFFF, 3), three);
    EXPECT_EQ(req("BOWH", 0, 1u << 27, 0, 1), L{"R3REGS(E4E5)"});
    EXPECT_EQ(req("PELQ", 0, 0, 0, 2), L{"R3REGS()"});
    EXPECT_EQ(req("PELQ", 0, 0x3F, 0, 5), L{});
    // For PELQ, soft byte 1 gives separate commands, 2 to 4 give register lists and 5 gives
    // nothing. The order is not that of the bits: the command for bit 16 comes before the one for
    // bit 2.
    EXPECT_EQ(req("PELQ", 0, 1u << 16 | 1u << 2, 1u << 10, 1), (L{"R1QPN()", "R1P()", "R1EQP0()"}));
}

TEST(OnlineRequest, VonirChoosesItsListByFirmware)
{
    const quint32 e0 = 1;
    // The choice is no simple threshold: 601 asks for 4A, but 600 and 602 on either side of it ask
    // for 32. At 499 and 300 the identifier is 60, sent by R3REGS and R1REGS respectively.
    EXPECT_EQ(req("VONIR", 601, 0, e0), L{"R3REGS(4A)"});
    EXPECT_EQ(req("VONIR", 503, 0, e0), L{"R3REGS(4A)"});
    EXPECT_EQ(req("VONIR", 500, 0, e0), L{"R3REGS(4A)"});
    EXPECT_EQ(req("VONIR", 600, 0, e0), L{"R3REGS(32)"});
    EXPECT_EQ(req("VONIR", 602, 0, e0), L{"R3REGS(32)"});
    EXPECT_EQ(req("VONIR", 504, 0, e0), L{"R3REGS(32)"});
    EXPECT_EQ(req("VONIR", 499, 0, e0), L{"R3REGS(60)"});
    EXPECT_EQ(req("VONIR", 300, 0, e0), L{"R1REGS(60)"});
    EXPECT_EQ(req("VONIR", 99, 0x3F, e0), L{});
    EXPECT_EQ(req("VONIR", 100, 1u << 10 | 1u << 17, 0), (L{"R1PN()", "R1S()"}));
    EXPECT_EQ(req("VONIR", 504, 0x3 | 1u << 2 | 1u << 6 | 1u << 10 | 1u << 14 | 1u << 18 | 1u << 21, 0),
              L{"R3REGS(0203646566606E6F)"});
    EXPECT_EQ(req("ZETUG", 400, 1u << 10, 0), L{"R3REGS(76)"});
    EXPECT_EQ(req("ZETUG", 100, 1u << 10, 0), L{"R1S()"});
}

TEST(OnlineRequest, MultiValueFlagWords)
{
    EXPECT_EQ(req("QV1", 0, 0, 0), L{"R3MOM(0000)"});
    // The same two bits give 0440 for QV1 and 0240 for JQ3, so the place of a flag depends on the
    // model.
    EXPECT_EQ(req("QV1", 0, 1u << 2 | 1u << 18, 0).first(), "R3MOM(0440)");
    EXPECT_EQ(req("JQ3", 0, 1u << 2 | 1u << 18, 0).first(), "R3MOM(0240)");
    // Bit 24 sets one flag at soft byte 2 and two at 3, in hex 2000 + 4000 = 6000; JQ3 has none
    // for it.
    EXPECT_EQ(req("QV1", 0, 1u << 24, 0, 2).first(), "R3MOM(2000)");
    EXPECT_EQ(req("QV1", 0, 1u << 24, 0, 3).first(), "R3MOM(6000)");
    EXPECT_EQ(req("JQ3", 0, 1u << 24, 0, 3).first(), "R3MOM(0000)");
    EXPECT_EQ(req("QV1", 0, 0x3C000 | 1u << 21 | 1u << 10 | 1u << 6, 0).first(), "R3MOM(09BF)");
    // Bits 27 and 28 have no flag, so the word stays 0000; the four bits set in both masks give
    // six further commands.
    EXPECT_EQ(req("QV1", 0, 1u << 27 | 1u << 28, 1u << 10 | 1u << 19),
              (L{"R3MOM(0000)", "R1C8E()", "R1C92()", "R1EQ10()", "R1EQ20()", "R1EQ34()", "R1EQ44()"}));
    EXPECT_EQ(req("YUT", 208, 1u << 25, 0), (L{"R3MOM(2000)"}));
    EXPECT_EQ(req("YUT", 300, 1u << 25, 1u << 20),
              (L{"R3MOM(6000)", "R1EQ10()", "R1EQ20()", "R1EQ30()", "R1EQ40()"}));
}

TEST(OnlineRequest, OtherMakersModels)
{
    EXPECT_EQ(req("LZQJ(s)", 0, 1u << 27 | 1u << 28, 0, 40), L{"R1_REG04()"});
    // LZQM gets R1_REG1F() at soft byte 30 but not at 29, and LZQJ(s) does not get it even at 40.
    EXPECT_EQ(req("LZQM", 0, 1u << 27 | 1u << 28, 0, 30), (L{"R1_REG04()", "R1_REG1F()"}));
    EXPECT_EQ(req("LZQM", 0, 1u << 27 | 1u << 28, 0, 29), L{"R1_REG04()"});
    EXPECT_EQ(req("LZQM", 0, 1u << 13, 1u << 19, 30), (L{"R1_REG76()", "R1_REG2F()"}));
    EXPECT_EQ(req("LZQJ", 0, 1u << 28, 1u << 1), (L{"R1_lp()", "R1_REG40()"}));
    EXPECT_EQ(req("LZM", 0, 1u << 2 | 1u << 27, 0xF),
              (L{"R1_REG12()", "R1_P()", "R1_REG04()", "R1_REG05()", "R1_REG06()"}));
    // Just the first three commands are compared; bit 21 of st adds the rest, 16 commands by the
    // next check.
    EXPECT_EQ(req("YUT", 200, 1u << 3 | 1u << 19 | 1u << 23, 1u << 21).mid(0, 3),
              (L{"R1P(1)", "R1U(2)", "R1I(3)"}));
    EXPECT_EQ(req("YUT", 200, 0, 1u << 21).size(), 16);
    EXPECT_EQ(req("YUT", 99, 0x3F, 0x3), L{});
    EXPECT_EQ(req("ELSTER", 0, 1u << 2 | 1u << 18, 1u << 19),
              (L{"R51.7.0()", "R52.7.0()", "R532.7.0()", "R54.8.4()"}));
    EXPECT_EQ(req("LZQJ-XC", 0, 1u << 2 | 1u << 17, 0), (L{"R54.4.0()", "R51.7.0()"}));
    EXPECT_EQ(req("EC9", 0, 1u << 2 | 1u << 23 | 0x3, 1u << 5),
              (L{"R50.9.2()", "R50.9.1()", "R51.25()", "R571.25()", "R52.8.0()"}));
    // These names have no command set, so even full masks give nothing; "tvr" differs from "TVR"
    // by case.
    for (const char *t : {"ZMD", "ZFD", "ZMG", "ZFG", "tvr", ""})
        EXPECT_EQ(req(t, 300, 0x1FFFFFFF, 0x3FFFFF), L{}) << t;
}

TEST(OnlineRequest, XFamily)
{
    // 0x21 is bits 0 and 5. Firmware 150 ignores bit 5 of st and bit 6 of on, while 200 sends
    // commands for both.
    EXPECT_EQ(req("xRU", 150, 0x3F | 1u << 6, 0x21), (L{"R1T()", "R1P()", "R1E0()"}));
    EXPECT_EQ(req("xRU", 200, 1u << 6 | 1u << 27, 0x21), (L{"R1Q()", "R1C1()", "R1EPP0()", "R1EPM0()"}));
    EXPECT_EQ(req("xRU", 99, 0x3F, 0), L{});
    for (const char *t : {"xWOF", "xDIM", "xGUN"})
        EXPECT_EQ(req(t, 0, 1u << 14 | 1u << 20, 1u << 15), (L{"R1PN()", "R1U()", "R1EQM0()"})) << t;
}

} // namespace
