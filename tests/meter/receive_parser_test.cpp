// The receive parser fed answers in every split, with noise before them, oversized, and in each
// of the states and modes whose rules differ.
#include "meter/iec_frames.h"
#include "meter/receive_parser.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

using namespace meter;

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QByteArray, which these macros open when Qt is built inside one.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QByteArray &b, std::ostream *os)
{
    *os << '"' << b.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// Stands in for the session: it keeps what the parser reports and acts on none of it, so a test
// can tell a report from a change in the record.
struct RecordingHooks : ReceiveParser::Hooks
{
    QStringList lines;
    // One entry for each block, so a test can see the block borders; traffic below runs them
    // together.
    QList<QByteArray> raw;
    QList<QByteArray> telegrams;
    // The answer mbusTelegram() gives the parser, which shows up in the record as WasLastTelegram.
    bool lastTelegram = true;
    void debugLine(const QString &line) override { lines << line; }
    void rawReceived(const QByteArray &block) override { raw << block; }
    bool mbusTelegram(const QByteArray &userData, int) override
    {
        telegrams << userData;
        return lastTelegram;
    }
    // What the parser hands the session to act on.
    QByteArray traffic;
    QList<TLZQJLT> meterTypes;
    void trafficReceived(const QByteArray &bytes) override { traffic += bytes; }
    void meterTypeFound(TLZQJLT type) override { meterTypes << type; }
};

class Parser : public ::testing::Test
{
protected:
    // The record and the hooks are declared before the parser because its initializer takes both,
    // and members are built in the order of declaration.
    LzqjFields f;
    RecordingHooks hooks;
    ReceiveParser parser{f, hooks};

    void in(TLZQJState state, TLZQJMode mode = lcmRR)
    {
        f.MachineState = state;
        f.FLZQJMode = mode;
    }
    // feed() hands back its findings and into() puts them in the record, where the expectations
    // read them.
    void feed(const QByteArray &bytes) { parser.feed(bytes).into(f); }
    void feedInPieces(const QByteArray &bytes, int size)
    {
        // The last piece may be shorter, since mid() stops at the end of the bytes.
        for (qsizetype at = 0; at < bytes.size(); at += size)
            parser.feed(bytes.mid(at, size)).into(f);
    }
    // Fresh fields for the next case, in the same state and mode.
    void reset()
    {
        // State, mode, meter type and RS-485 number are settings of the test and survive.
        // Everything else, the buffers and the family flags included, returns to its default, so a
        // test needing those sets them again after reset().
        const TLZQJState state = f.MachineState;
        const TLZQJMode mode = f.FLZQJMode;
        const TLZQJLT type = f.FMeterType;
        const QByteArray no485 = f.FNo485;
        // Assigned in place: the parser was built on this very object, and pointers to its members
        // stay valid. The hooks are not cleared here.
        f = LzqjFields();
        in(state, mode);
        f.FMeterType = type;
        f.FNo485 = no485;
    }
};

QByteArray block(const QByteArray &text)
{
    // The block check covers the text and the ETX but not the STX, so the STX is put on after the
    // check is counted.
    const QByteArray body = text + ETX;
    return STX + body + char(xorBytes(body));
}

} // namespace

TEST_F(Parser, IdentificationWithEchoInEverySplit)
{
    // The first five bytes are the sign-on request coming back, the rest is the meter's answer.
    const QByteArray answer = "/?!\r\n/MRV5KMO-12345678-VP01.62\r\n";
    in(ms_WaitForConnectPalkaZapalka);
    // From 1 to size - 1, so that neither piece is empty. The cuts fall in the echo, in its CR LF,
    // in the marker and in the text.
    for (int cut = 1; cut < answer.size(); ++cut) {
        SCOPED_TRACE(cut);
        // Without this the flags of the previous split would still be set and the expectations
        // would pass on old findings.
        reset();
        feed(answer.left(cut));
        feed(answer.mid(cut));
        EXPECT_TRUE(f.GotHeader);
        EXPECT_TRUE(f.IsEcho);
        EXPECT_EQ(f.Header, "/MRV5KMO-12345678-VP01.62\r\n");
    }
    reset();
    feedInPieces(answer, 1);
    EXPECT_TRUE(f.GotHeader);
    // The echo is gone from the receive buffer too, not just from the header.
    EXPECT_EQ(f.SBuffer.text(), "/MRV5KMO-12345678-VP01.62\r\n");
}

TEST_F(Parser, NoiseBeforeTheIdentificationIsLeftOutOfTheHeader)
{
    in(ms_WaitForConnectPalkaZapalka);
    f.FMeterType = mtLGZ;
    // The length is given because the noise holds a zero byte, where a plain C string would end.
    // The block also ends inside the marker, so "/LG" has to be kept and joined with the "Z5" that
    // follows.
    feed(QByteArray("\xFF\x00\x17zz/LG", 8));
    EXPECT_FALSE(f.GotHeader);
    feed("Z5ZMD4104100.B23\r\n");
    EXPECT_TRUE(f.GotHeader);
    EXPECT_TRUE(f.GotAnswer);
    // The text "/LGZ5ZMD" raises this flag; the noise in front does not hinder it.
    EXPECT_TRUE(f.ZMD);
    EXPECT_EQ(f.Header, "/LGZ5ZMD4104100.B23\r\n");
}

TEST_F(Parser, AMarkerWithoutAWholeMessageBehindItKeepsTheMessageFound)
{
    in(ms_WaitForConnectPalkaZapalka);
    // The second marker stands in noise after the message, with no CR LF after it. The header
    // is the message alone, through its CR LF.
    struct Case
    {
        // The meter type set before the answer comes. It takes part in the choice of markers, so
        // the same answer can count under one type and not under another.
        TLZQJLT type;
        const char *answer;
        const char *header;
    };
    const Case cases[] = {
        {mtEMH, "/EMH5000012345\r\nzz/MRV5xRU-1-VP04.15", "/EMH5000012345\r\n"},
        {mtMRV, "/MRV5KMO-1-VP01.62\r\n/LGZ", "/MRV5KMO-1-VP01.62\r\n"},
        {mtLGZ, "/EMH5LZQJ-1\r\n/ABB5", "/EMH5LZQJ-1\r\n"},
        {mtLGZ, "/ABB5A1700\r\n/EMH5", "/ABB5A1700\r\n"},
        // Both whole: the later marker in the order of the rules wins.
        {mtMRV, "/EMH5LZQJ-1\r\n/MRV5KMO\r\n", "/MRV5KMO\r\n"},
        // The message twice (a repeated sign-on answered twice, a line that doubles it): once.
        {mtMRV, "/MRV5KMO-1-VP01.62\r\n/MRV5KMO-1-VP01.62\r\n", "/MRV5KMO-1-VP01.62\r\n"},
        {mtLGZ, "/LGZ5ZMR4104100.B23\r\n/LGZ5ZMR4104100.B23\r\n", "/LGZ5ZMG4104100.B23\r\n"},
        {mtMRVOBIS, "/MRV5OKW-1\r\nzz/MRV5OKW-1\r\n", "/MRV5OKW-1\r\n"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.answer);
        // Keeps the state set above but drops the buffer, so one case's message cannot be found
        // again in the next.
        reset();
        f.FMeterType = k.type;
        feed(k.answer);
        EXPECT_TRUE(f.GotHeader);
        EXPECT_EQ(f.Header, QByteArray(k.header));
    }
}

TEST_F(Parser, IdentificationMarkersSetTheForeignFamilies)
{
    struct Case
    {
        TLZQJLT type;
        const char *answer;
        bool header, zmd, abb, emhxc, apa;
    };
    // The first four rows send the same answer under four types. It is a plain header for mtEMH,
    // raises EMHXC for mtLGZ and APA for mtAPA, and is no header for mtMRV, which does take
    // "/EMH5LZQJ" without the "\@".
    const Case cases[] = {
        {mtEMH, "/EMH5\\@LZQJ-1\r\n", true, false, false, false, false},
        {mtLGZ, "/EMH5\\@LZQJ-1\r\n", true, false, false, true, false},
        {mtAPA, "/EMH5\\@LZQJ-1\r\n", true, false, false, false, true},
        {mtMRV, "/EMH5\\@LZQJ-1\r\n", false, false, false, false, false},
        {mtMRV, "/EMH5LZQJ-1\r\n", true, false, false, false, false},
        {mtMRV, "/LGZ5ZMD410\r\n", true, true, false, false, false},
        {mtABB, "/ABB5A1700\r\n", true, false, true, false, false},
        {mtMRV, "/MRV5KMO\r\n", true, false, false, false, false},
        // Without CR LF no identification counts.
        {mtMRV, "/MRV5KMO-1234", false, false, false, false, false},
    };
    in(ms_WaitForConnectPalkaZapalka);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.answer);
        // Also clears the family flags, which would otherwise carry over from the previous row.
        reset();
        f.FMeterType = k.type;
        feed(k.answer);
        EXPECT_EQ(f.GotHeader, k.header);
        EXPECT_EQ(f.ZMD, k.zmd);
        EXPECT_EQ(f.ABB, k.abb);
        EXPECT_EQ(f.EMHXC, k.emhxc);
        EXPECT_EQ(f.APA, k.apa);
    }
}

TEST_F(Parser, AnswersToTheAddressedCall)
{
    in(ms_WaitForConnectAddress);
    f.FMeterType = mtMRV;
    f.FNo485 = "123.4567";
    // An answer with another number is no answer to this call, and it does not hide the right one
    // that follows it.
    feed("/g999.9999\r\n");
    EXPECT_FALSE(f.GotAnswer);
    feed("/g123.4567\r\n");
    EXPECT_TRUE(f.GotAnswer);

    // Eight zero digits: any "/g" answers.
    reset();
    f.FNo485 = "00000000";
    // Neither the digits nor a CR LF matter in this case.
    feed("/g1");
    EXPECT_TRUE(f.GotAnswer);

    // The maker's OBIS meter answers the call with its identification: the session is told the
    // family (and the parser changes nothing of the settings itself).
    reset();
    f.FNo485 = "123 4567";
    // reset() leaves the hooks alone, so earlier reports are dropped by hand.
    hooks.meterTypes.clear();
    feed("/MRV5PELQ-1234567-VP05.10\r\n");
    EXPECT_EQ(hooks.meterTypes, QList<TLZQJLT>{mtMRVOBIS});
    EXPECT_EQ(f.FMeterType, mtMRV);
    EXPECT_TRUE(f.GotHeader);

    reset();
    // Under mtEMH the number alone is not enough; the answer counts once "!" follows it.
    f.FMeterType = mtEMH;
    f.FNo485 = "12345678";
    feed("/g12345678\r\n");
    EXPECT_FALSE(f.GotAnswer);
    feed("/g12345678!\r\n");
    EXPECT_TRUE(f.GotAnswer);
}

TEST_F(Parser, ControlCharactersOfRegisterAnswers)
{
    struct Case
    {
        QByteArray answer;
        bool ack, nak, err03, stx, etx, eot;
    };
    // The literals are split because a hex escape runs on over every hex digit behind it: "\x02AB"
    // would be one escape. The byte behind the ETX only has to be there: the XOR of "AB" and the
    // ETX is 41 ^ 42 ^ 03 = 00, not 15, and GotETX is still expected.
    const QByteArray nakBcc("\x02"
                            "AB\x03\x15");
    const Case cases[] = {
        {QByteArray(1, ACK), true, false, false, false, false, false},
        {QByteArray(1, NAK), false, true, false, false, false, false},
        // The NAK is the block check after the ETX.
        {nakBcc, false, false, false, true, true, false},
        // A NAK byte among data in parentheses is data.
        {QByteArray("\x02"
                    "1(\x15)\x03") +
             'x',
         false, false, false, true, true, false},
        {QByteArray("x\x15y"), false, true, false, false, false, false},
        {QByteArray("\x02(ERR01)\x03") + 'x', false, true, false, true, true, false},
        {QByteArray("\x02(ERR03)\x03") + 'x', false, false, true, true, true, false},
        // The ETX waits for its check character.
        {QByteArray("\x02"
                    "0.9.1(10:00:00)\x03"),
         false, false, false, true, false, false},
        {QByteArray("\x04"), false, false, false, false, false, true},
        // An ETX before the STX is not the end.
        {QByteArray("\x03"
                    "x\x02"
                    "a"),
         false, false, false, true, false, false},
    };
    in(ms_WaitForData, lcmRR);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.answer.toHex(' ').toStdString());
        reset();
        feed(k.answer);
        EXPECT_EQ(f.GotACK, k.ack);
        EXPECT_EQ(f.GotNAK, k.nak);
        EXPECT_EQ(f.GotERR03, k.err03);
        EXPECT_EQ(f.GotSTX, k.stx);
        EXPECT_EQ(f.GotETX, k.etx);
        EXPECT_EQ(f.GotEOT, k.eot);
    }
    reset();
    // The same answer as in the table, now completed: the end is reported when the check character
    // arrives in a block of its own.
    feed(QByteArray("\x02"
                    "0.9.1(10:00:00)\x03"));
    EXPECT_FALSE(f.GotETX);
    feed("x");
    EXPECT_TRUE(f.GotETX);
}

TEST_F(Parser, TheEchoOfTheCommandIsTakenOut)
{
    in(ms_WaitForData, lcmRR);
    f.FWithCLO = true;
    // The command as it was sent; the parser compares what arrives with it to know the echo.
    f.CLOCommand = QByteArray("\x01R1\x02"
                              "0.9.1()\x03");
    // The echo is 12 bytes and the answer 18. Cuts 1 to 11 leave a partial echo in the buffer, 12
    // falls exactly between the two, and the later ones split the answer.
    const QByteArray answer = f.CLOCommand + block("0.9.1(10:00:00)");
    for (int cut = 1; cut < answer.size(); ++cut) {
        SCOPED_TRACE(cut);
        reset();
        // reset() wiped the command and its flag, and without them the echo would stay in the
        // buffer.
        f.FWithCLO = true;
        f.CLOCommand = QByteArray("\x01R1\x02"
                                  "0.9.1()\x03");
        feed(answer.left(cut));
        feed(answer.mid(cut));
        // Only the answer is left, with its STX and block check. The command has an ETX too, which
        // must not be taken for the end of the answer.
        EXPECT_EQ(f.SBuffer.text(), block("0.9.1(10:00:00)"));
        EXPECT_TRUE(f.GotETX);
        EXPECT_TRUE(f.GotLN && f.GotPN);
    }
}

TEST_F(Parser, ALongTableIsMovedAsideWhileItArrivesAndComesBackWhole)
{
    QByteArray lines;
    // The lines are numbered, so a part lost, doubled or joined in the wrong order would show in
    // the comparison of the whole text.
    for (int i = 0; lines.size() < 50000; ++i)
        lines += "1.8." + QByteArray::number(i) + "(000123.456*kWh)\r\n";
    const QByteArray readout = block(lines + "!\r\n");
    // From single bytes, where every marker is split, to blocks of 4096 that carry many lines at
    // once.
    for (int piece : {1, 7, 64, 4096}) {
        SCOPED_TRACE(piece);
        in(ms_WaitForData, lcmFR);
        reset();
        // The log lines are counted below for each piece size, so those of the previous round have
        // to go.
        hooks.lines.clear();
        feedInPieces(readout, piece);
        EXPECT_EQ(f.SBuffer.text(), readout);
        EXPECT_TRUE(f.GotSTX);
        EXPECT_TRUE(f.GotETX);
        EXPECT_TRUE(f.GotEndData);
        // Nothing stays in the side buffer once the text is joined back.
        EXPECT_TRUE(f.SPartialBuffer.isEmpty());
        // The counter takes each byte once: moving text aside and back does not count it again.
        EXPECT_EQ(f.RecievedCounter, readout.size());
        // Several moves aside but a single join at the end. The texts are the parser's own log
        // lines and must match them letter for letter.
        EXPECT_TRUE(hooks.lines.filter(QStringLiteral("Status: Przeniesienie:")).size() >= 4);
        EXPECT_EQ(hooks.lines.filter(QStringLiteral("Status: Doklejenie powrotne:")).size(), 1);
    }
}

TEST_F(Parser, OversizedNoiseDuringTheSignOnStaysBounded)
{
    in(ms_WaitForConnectPalkaZapalka);
    // One mebibyte with no marker in it, so nothing in it gives a reason to keep it.
    const QByteArray noise(1 << 20, 'x');
    feedInPieces(noise, 1000);
    EXPECT_LE(f.SBuffer.size(), ReceiveParser::SignOnBufferLimit);
    EXPECT_FALSE(f.GotHeader);
    // Dropping old noise must not stop a later identification from being found.
    feed("/MRV5KMO-1-VP01.62\r\n");
    EXPECT_TRUE(f.GotHeader);
    EXPECT_EQ(f.Header, "/MRV5KMO-1-VP01.62\r\n");
    // FRxCounter counts what came in, not what was kept: the noise dropped from the buffer is
    // included, and 20 is the length of the identification with its CR LF.
    EXPECT_EQ(f.FRxCounter, noise.size() + 20);
}

TEST_F(Parser, PasswordSeeds)
{
    in(ms_WaitForP0, lcmRR);
    f.typek = "KMO";
    feed(QByteArray("\x01P0\x02(3A7F)\x03"));
    EXPECT_FALSE(f.GotP0); // the block check is still to come
    // For this message the check runs from the "P" behind the SOH to the ETX, so the STX is inside
    // it, unlike in block().
    feed(QByteArray(1, char(xorBytes("P0\x02(3A7F)\x03"))));
    EXPECT_TRUE(f.GotP0);
    // Tells that the seed came with a block check.
    EXPECT_TRUE(f.isbcc);
    EXPECT_EQ(f.KMOPass, "3A7F");

    // A seed damaged on the line ("3A7G" under the check of "3A7F") is not taken.
    reset();
    f.typek = "KMO";
    // Damage gets its own flag, so a seed that arrived broken can be told from one that is still
    // incomplete.
    feed(QByteArray("\x01P0\x02(3A7G)\x03") + char(xorBytes("P0\x02(3A7F)\x03")));
    EXPECT_FALSE(f.GotP0);
    EXPECT_TRUE(f.GotDamagedP0);
    EXPECT_TRUE(f.KMOPass.isEmpty());

    reset();
    f.typek = "LZQJ";
    feed(QByteArray("\x01P0\x02(12345678)\x03") + char(xorBytes("P0\x02(12345678)\x03")));
    // The seed is accepted for this type as well, but its text is stored in KMOPass for "KMO" and
    // not here.
    EXPECT_TRUE(f.GotP0);
    EXPECT_TRUE(f.KMOPass.isEmpty());

    reset();
    f.typek = "LZM";
    // For "LZM" the bare parentheses are enough, without STX, ETX or block check, and isbcc stays
    // false.
    feed(QByteArray("\x01P0()"));
    EXPECT_TRUE(f.GotP0);
    EXPECT_FALSE(f.isbcc);
}

TEST_F(Parser, MeterNumbersOfForeignMeters)
{
    in(ms_WaitForMeterNumber, lcmRR);
    f.EMHXC = true;
    feed(block("C.1.0(00012345)"));
    EXPECT_TRUE(f.GotVDEWNumber);
    // The leading zeros are cut for this family, while ZMDNR keeps the register exactly as it was
    // answered.
    EXPECT_EQ(f.VDEWNR, "12345");
    EXPECT_EQ(f.ZMDNR, "C.1.0(00012345)");

    reset();
    f.ZMD = true;
    // A different register name, and a number of eleven digits that is taken whole.
    feed(block("D110(12345678901)"));
    EXPECT_EQ(f.VDEWNR, "12345678901");

    reset();
    f.APA = true;
    feed(block("0.0.0(0000ABCD)"));
    EXPECT_TRUE(f.GotVDEWNumber);
    // "0000ABCD" is not a number, so it is kept unchanged, zeros included, and the trouble goes to
    // the log. The answer still counts as received.
    EXPECT_EQ(f.VDEWNR, "0000ABCD");
    EXPECT_TRUE(hooks.lines.contains(QStringLiteral("Błąd w obróbce nr: 0000ABCD")));

    reset();
    f.MRV_OBIS = true;
    // The block ends inside the number. Taking "1234567" here would store a number that looks
    // complete but is cut short.
    feed("\x02"
         "C.1.0(1234567");
    EXPECT_FALSE(f.GotVDEWNumber);
    feed("8901234)\x03");
    EXPECT_FALSE(f.GotVDEWNumber); // the block check is still to come
    // As in block(), the check leaves out the STX.
    feed(QByteArray(1, char(xorBytes("C.1.0(12345678901234)\x03"))));
    EXPECT_TRUE(f.GotVDEWNumber);
    EXPECT_EQ(f.VDEWNR, "12345678901234");
}

TEST_F(Parser, ClockRegistersOfForeignMeters)
{
    // 24 December 2023, 15:30:00 in the /LGZ family's "C001(" register.
    const struct Case
    {
        const char *name;
        TLZQJState state;
        const char *family; // "ZMD", "ABB", "APA"
        QByteArray answer;
        // Which of the two answers the case should produce; C001 can give both at once.
        bool time, date;
        // The expected register texts, empty where nothing may be taken.
        QByteArray zmdTime, zmdDate;
    } cases[] = {
        {"C001 gives time and date", ms_GetZMDTime, "ZMD", block("C001(231224153000)"), true, true,
         "0.9.1(15:30:00)", "0.9.2(23-12-24)"},
        {"C001 split before its block check", ms_GetZMDTime, "ZMD",
         QByteArray("\x02"
                    "C001(231224153000)\x03"),
         false, false, "", ""},
        {"C001 under a wrong block check", ms_GetZMDTime, "ZMD",
         QByteArray("\x02"
                    "C001(231224153001)\x03") +
             char(xorBytes("C001(231224153000)\x03")),
         false, false, "", ""},
        {"C001 without twelve digits", ms_GetZMDTime, "ZMD", block("C001(2312241530)"), false, false, "", ""},
        {"C001 outside the time question", ms_GetZMDDate, "ZMD", block("C001(231224153000)"), false, false,
         "", ""},
        {"six-digit time gets its colons", ms_GetZMDTime, "ZMD", block("0.9.1(153000)"), true, false,
         "0.9.1(15:30:00)", ""},
        {"an /LGZ time with its colons stays", ms_GetZMDTime, "ZMD", block("0.9.1(15:30:00)"), true, false,
         "0.9.1(15:30:00)", ""},
        {"an /LGZ time of five digits is no time", ms_GetZMDTime, "ZMD", block("0.9.1(15300)"), false, false,
         "", ""},
        {"six-digit date gets its dashes", ms_GetZMDDate, "ZMD", block("0.9.2(231224)"), false, true, "",
         "0.9.2(23-12-24)"},
        {"an /ABB time is taken as it is", ms_GetZMDTime, "ABB", block("0.9.1(15:30:00)"), true, false,
         "0.9.1(15:30:00)", ""},
        {"an APA date is taken as it is", ms_GetZMDDate, "APA", block("0.9.2(23-12-24)"), false, true, "",
         "0.9.2(23-12-24)"},
        {"a profile block is no clock", ms_GetZMDTime, "ZMD", block("P.01(02312240015)(00)(15)"), false,
         false, "", ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        in(k.state, lcm24);
        reset();
        // These come after reset(), which clears them, and leave exactly one family set for each
        // case.
        f.ZMD = QByteArray(k.family) == "ZMD";
        f.ABB = QByteArray(k.family) == "ABB";
        f.APA = QByteArray(k.family) == "APA";
        feed(k.answer);
        EXPECT_EQ(f.GotZMDTime, k.time);
        EXPECT_EQ(f.GotZMDDate, k.date);
        // Compared even where nothing was found, so a refused answer must leave the stored texts
        // empty too.
        EXPECT_EQ(f.ZMDTIME, k.zmdTime);
        EXPECT_EQ(f.ZMDDATE, k.zmdDate);
    }
}

TEST_F(Parser, ANumberUnderAWrongBlockCheckIsNotTaken)
{
    // "12345679" under the block check of "12345678": one bit lost on the line.
    const QByteArray damaged = QByteArray("\x02"
                                          "C.1.0(12345679)\x03") +
                               char(xorBytes("C.1.0(12345678)\x03"));
    const struct
    {
        const char *family;
        // Points into the fixture's record. That holds across reset(), which assigns the record in
        // place, but the flag must be raised after it.
        bool *flag;
    } cases[] = {{"ABB", &f.ABB}, {"EMH-XC", &f.EMHXC}, {"ZMD", &f.ZMD}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.family);
        reset();
        in(ms_WaitForMeterNumber, lcmRR);
        *k.flag = true;
        feed(damaged);
        EXPECT_FALSE(f.GotVDEWNumber);
        // Tells a damaged number from one that has not arrived yet.
        EXPECT_TRUE(f.GotDamagedNumber);
        EXPECT_NE(f.VDEWNR, "12345679");
        // Asked again, the good answer is taken.
        f.SBuffer.clear();
        // Cleared by hand, so the last expectation shows that the good answer does not raise it
        // again.
        f.GotDamagedNumber = false;
        feed(block("C.1.0(12345678)"));
        EXPECT_TRUE(f.GotVDEWNumber);
        EXPECT_FALSE(f.GotDamagedNumber);
    }
}

TEST_F(Parser, MBusLongFrames)
{
    f.FWithMBus = true;
    in(ms_WaitForMBusTelegram, lcmRR);
    const QByteArray user = QByteArray::fromHex("0801720000000000000000000000000F");
    // An M-Bus long frame: 68, the length twice, 68, the user data, their checksum and 16. The
    // checksum is the low byte of the plain sum, here 08 + 01 + 72 + 0F = 8A.
    QByteArray frame = QByteArray::fromHex("68") + char(user.size()) + char(user.size()) +
                       QByteArray::fromHex("68") + user + char(SumBytes(user)) + QByteArray::fromHex("16");
    // The first cut falls inside the header, before the second 68, and the next one inside the
    // user data. No telegram may be reported until the last piece is in.
    feed(frame.left(3));
    feed(frame.mid(3, 10));
    EXPECT_TRUE(hooks.telegrams.isEmpty());
    feed(frame.mid(13));
    ASSERT_EQ(hooks.telegrams.size(), 1);
    // The hook gets the user data alone, without header, checksum and stop byte.
    EXPECT_EQ(hooks.telegrams.first(), user);
    EXPECT_TRUE(f.GotGoodTelegram);
    // Comes from the hook's return value, which is true by default here.
    EXPECT_TRUE(f.WasLastTelegram);
    EXPECT_TRUE(f.SBuffer.isEmpty()); // no keyword, header or control-character rules

    f = LzqjFields();
    f.FWithMBus = true;
    in(ms_WaitForMBusTelegram);
    // The two length bytes are 0A and 0B. The header alone settles it, so the telegram is bad
    // before any user data arrive.
    feed(QByteArray::fromHex("680A0B68"));
    EXPECT_TRUE(f.GotBadTelegram);
    EXPECT_TRUE(hooks.lines.contains(QStringLiteral("Długości niezgodne")));

    f = LzqjFields();
    f.FWithMBus = true;
    // E5 is the single-character acknowledgement of M-Bus and is recognised even in the idle
    // state.
    in(ms_Idle);
    feed(QByteArray(1, char(0xE5)));
    EXPECT_TRUE(f.GotACK);
}

TEST_F(Parser, CountersLogsAndTheTrafficBuffer)
{
    in(ms_WaitForData, lcmRR);
    f.IsBuffLogging = f.IsDeviceLogging = true;
    feed("abc");
    // The logging flags alone do not bring raw blocks; PortDebugOn is needed as well. The block
    // "abc" still goes to the traffic, as the joined text below shows.
    EXPECT_TRUE(hooks.raw.isEmpty());
    f.PortDebugOn = true;
    feed("de");
    EXPECT_EQ(hooks.raw, QList<QByteArray>{"de"});
    // Three bytes from the first block and two from the second, whether or not they were logged.
    EXPECT_EQ(f.FRxCounter, 5);
    EXPECT_TRUE(f.DataArrived);
    EXPECT_EQ(hooks.traffic, "abcde");
    // The parser passes the traffic to the session through the hook and leaves the record's own
    // log untouched.
    EXPECT_TRUE(f.BuffLog.isEmpty());
    // A password a head echoes never stands in the traffic buffer.
    feed("P1(secret)");
    EXPECT_FALSE(hooks.traffic.contains("secret"));
}

TEST_F(Parser, AnEchoedPasswordSplitAcrossBlocksIsMaskedInBothLogs)
{
    in(ms_WaitForData, lcmRR);
    f.IsBuffLogging = f.IsDeviceLogging = true;
    f.PortDebugOn = true;
    // The cuts fall inside "P1", inside the password and before its closing parenthesis, so no
    // single block shows the whole pattern. The masking has to remember between blocks that it is
    // inside a password.
    for (const QByteArray &piece :
         {QByteArray("\x01P"), QByteArray("1\x02(taj"), QByteArray("ne123"), QByteArray(")\x03")})
        feed(piece);
    const QByteArray raw = hooks.raw.join();
    // Eight password characters give three stars, so the length is not shown either. Everything
    // around them is kept.
    EXPECT_EQ(raw, QByteArray("\x01P1\x02(***)\x03"));
    // Both logs carry the same masked bytes.
    EXPECT_EQ(hooks.traffic, raw);
}

TEST_F(Parser, DebrisOnTheLine)
{
    in(ms_CheckForDebris);
    // Twenty bytes are still tolerated; the next one makes it debris. The count runs on across
    // blocks.
    feed(QByteArray(20, 'x'));
    EXPECT_FALSE(f.IsDebris);
    feed("x");
    EXPECT_TRUE(f.IsDebris);
}

// An owner's handler may feed bytes while the parser is calling the session (here for a debug
// line): that block is looked at on its own, and the one it came in the middle of goes on with
// the record as the call left it.
TEST(ParserCalls, ABlockFedFromInsideACallIsLookedAtOnItsOwn)
{
    LzqjFields f;
    struct Reentering : ReceiveParser::Hooks
    {
        // Set after the parser is built, because the parser needs the hooks first.
        LzqjFields *f = nullptr;
        ReceiveParser *parser = nullptr;
        QStringList lines;
        void debugLine(const QString &line) override
        {
            lines << line;
            // Only the first line feeds a block. Without this condition a line logged during the
            // inner feed would start another one, and so on without end.
            if (lines.size() == 1)
                parser->feed(QByteArray("\x06", 1)).into(*f);
        }
        void rawReceived(const QByteArray &) override {}
        bool mbusTelegram(const QByteArray &, int) override { return true; }
        bool takeFindings(const ParserFindings &found) override
        {
            // Assigns just the findings part of the record, so the state, the mode and the other
            // settings in it are not touched.
            static_cast<ParserFindings &>(*f) = found;
            return true;
        }
    } hooks;
    ReceiveParser parser(f, hooks);
    hooks.f = &f;
    hooks.parser = &parser;
    f.MachineState = ms_WaitForData;
    f.FLZQJMode = lcmRR;
    // The end of an earlier answer (its ETX and block check, no STX before them) is dropped and
    // logged; the handler of that line feeds an ACK. What the inner block found stays in the
    // record the outer one hands back.
    parser.feed("1.8.0(1)\x03Q").into(f);
    ASSERT_FALSE(hooks.lines.isEmpty());
    // Eight characters of text, the ETX and the "Q" behind it make 10.
    EXPECT_TRUE(hooks.lines.first().startsWith("Status: Pominięto 10 znaków bez początku odpowiedzi"));
    // The outer into() runs after the inner one, so the ACK would be lost if the outer block wrote
    // back findings from before the call.
    EXPECT_TRUE(f.GotACK);
    // The dropped ETX must not count as the end of an answer.
    EXPECT_FALSE(f.GotETX);
}
