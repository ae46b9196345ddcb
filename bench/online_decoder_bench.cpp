// Decodes a large synthetic online readout of each section family and prints the throughput in
// register lines per second, and the time as a fraction of the readout's time on the wire at
// 9600 baud (10 bits a byte).
#include "meter/online/online_decoder.h"
#include "meter/online/online_sample.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace meter::online;

namespace {

// One table row pairs a meter type and firmware number with a short round of register lines, and
// main turns each row into one measurement. It repeats the round into a text of at least 8 MiB,
// counts the line endings, then decodes the same input four times on one thread and keeps the
// shortest of the last three. The rows share no state, so they can be reordered or added to
// freely. A decode that reports itself abandoned stops the program, while a rate under the goal
// only marks its output line.
struct Family
{
    // Used for printing alone; the decoder gets typek and firmware, so this text can change
    // without affecting a result.
    const char *name;
    // Goes to the decoder and also picks the line ending in countLines, where the exact text "LZM"
    // matters.
    const char *typek;
    // Handed to the decoder as both mrvSoft and softByte. Rows with the same typek, such as ZETUG
    // 300 and ZETUG 400, differ to the decoder in this number and their lines.
    int firmware;
    // May be null, in which case main takes the round from OnlineSampleReadout().
    const char *lines; // one round of register lines, each ending in CR LF
};

// In the LZM row the literals break off after \x03 because the next character, B, is a hexadecimal
// digit: written together, \x03B would be the single byte 0x3B instead of ETX and B.
const Family Families[] = {
    {"TVR (older numbering, 120-499)", "TVR", 120,
     "29.(05-11-09)\r\n28.(10:11:12)\r\n107(12;1500)\r\n0.4.(15:2500)\r\n110.0(06)\r\n0.8.0(123.45)\r\n"
     "0.8.1(1.5)\r\n0.8.2(2.5)\r\n0.8.3(3.5)\r\n0.8.4(4.5)\r\n"},
    {"PELQ (OBIS, pairs, quadrants)", "PELQ", 0,
     "0.9.2(20-02-29)\r\n0.9.1(12:30:00)\r\n1.7.0(1.50*kW)\r\n2.7.0(0.00*kW)\r\n21.7.0(0.5*kW)\r\n22.7.0(0*"
     "kW)\r\n"
     "1.4.0(1234*kW)(07)\r\n6.4.0(0.25*kvar)(07)\r\n32.7.0(231.5*V)\r\n31.7.0(4.5*A)\r\n133.0.0(000E)\r\n"
     "1.8.0(012345.678*kWh)\r\n2.8.3(12.5*kWh)\r\n4.8.4(2.5*kvarh)\r\n5.8.0(123.4*kvarh)\r\n8.8.4(1234*varh)"
     "\r\n"},
    {"KMO 400 (OBIS)", "KMO", 400,
     "0.9.2(20-02-29)\r\n0.9.1(12:30:00)\r\n3.7.0(0.2*kvar)\r\n4.7.0(0*kvar)\r\n2.4.0(2500*kW)(15)\r\n"
     "52.7.0(230.2*V)\r\n133.0.0(0006)\r\n1.8.2(5.5*kWh)\r\n3.8.0(7.25*kvarh)\r\n4.8.4(1*kvarh)\r\n"},
    {"VONIR 100-299 (lists)", "VONIR", 150,
     "29.(05-11-09)\r\n28.(10:11:12)\r\n107(15:1.2;1.3;1.4;3.9)\r\n109(15:1200;1300;1400;3900)\r\n"
     "0.4.(15:1.0;2.0;3.0;4.0)\r\n97.5.6(230.1;230.2;230.3;)\r\n97.4.4(1.1;1.2;1.3)\r\n110.0(0F)\r\n"
     "0.8.0(123.4)\r\n3.8.4(5)\r\n"},
    {"xRU 200 (M-Bus lines)", "xRU", 301,
     "29.(05-11-09)\r\n28.(10:11:12)\r\n107( 1.5; 2.5;-0.5; 3.5)\r\n109( 0.1; 0.2; 0.3; 0.6)\r\n"
     "97.5.6(230.1;230.2;230.3;)\r\n110.1(06)\r\n0.8.0(1.5)\r\n1.8.1(2.5)\r\n2.8.2(3.5)\r\n0.8.1.01(7)\r\n"},
    {"xWOF (two forms)", "xWOF", 0,
     "107(1.5)\r\n107(1.2;1.3;1.4;3.9)\r\n97.5.6(230.1;)\r\n97.4.4(5.5)\r\n0.8.0(1)\r\n"},
    {"ZETUG 300-399", "ZETUG", 300, "29.(24.12.09)\r\n28.(01.00.00)\r\n"},
    {"YUT 100-199", "YUT", 100, "29.(24.12.09)\r\n28.(01.00.00)\r\n"},
    {"ELSTER", "ELSTER", 0, "0.9.1(01:00:00)\r\n0.9.2(99-12-31)\r\n"},
    {"ZMD/ZFD (prefixes, sums)", "ZMD", 0,
     "1-1:0.9.1(14:56:47)\r\n1-1:0.9.2(24-01-31)\r\n1-1:16.7.0(-0.512*kW)\r\n1-1:32.7.0(230.1*V)\r\n"
     "1-1:5.8.0(10.5*kvarh)\r\n1-1:6.8.0(2*kvarh)\r\n1-1:5.4.0(15)(1.0*kvar)\r\n"},
    {"EC9 (the built-in sample)", "EC9", 0, nullptr},
    {"JQ3 (OBIS, quadrant demands)", "JQ3", 0,
     "0.9.2(20-02-29)\r\n0.9.1(12:30:00)\r\n1.7.0(1.5*kW)\r\n2.7.0(0*kW)\r\n5.4.0(0.5*kW)(03)\r\n"
     "6.4.0(0.25*kW)(03)\r\n32.7.0(231.5*V)\r\n133.0.0(000E)\r\n5.8.0(10*kvarh)\r\n6.8.0(2*kvarh)\r\n"
     "1.8.1(5.5*kWh)\r\n"},
    {"BOWH (pairs into phase L1)", "BOWH", 0,
     "0.9.2(20-02-29)\r\n0.9.1(12:30:00)\r\n1.7.0(0.50*kW)\r\n2.7.0(0.00*kW)\r\n3.7.0(0.2*kvar)\r\n"
     "4.7.0(0*kvar)\r\n12.7.0(231*V)\r\n11.7.0(5.0*A)\r\n1.8.0(12.5*kWh)\r\n5.8.3(1*kvarh)\r\n"},
    {"QV1 (pairs into phase L1)", "QV1", 0,
     "0.9.2(20-02-29)\r\n0.9.1(12:30:00)\r\n1.7.0(0.50*kW)\r\n2.7.0(0.00*kW)\r\n9.7.0(1.20*kVA)\r\n"
     "10.7.0(0.00*kVA)\r\n12.7.0(231*V)\r\n1.4.0(1234*kW)(07)\r\n2.8.0(12.5*kWh)\r\n6.8.3(2*kvarh)\r\n"},
    {"GWD 300-399 (lists)", "GWD", 300,
     "29.(05-11-09)\r\n28.(10:11:12)\r\n107(12:1000;2000;3000;6000)\r\n0.4.(15:2500)\r\n"
     "97.5.0(230.1;x;230.3;50.0)\r\n97.4.4(1.1;x;1.3)\r\n0.44.(15)\r\n0.43.(60)\r\n0.8.2(5.5)\r\n"},
    {"xDIM", "xDIM", 0,
     "29.(05-11-09)\r\n28.(10:11:12)\r\n107(1:1.2;1.3;1.4;3.9)\r\n109(1:0.1;0.2;0.3;0.6)\r\n"
     "0.4.(15:1;2;3;4)\r\n110.1(06)\r\n3.8.0(4)\r\n1.8.2(2.5)\r\n"},
    {"xGUN", "xGUN", 0,
     "29.(05-11-09)\r\n28.(10:11:12)\r\n107(15:1.5)\r\n109(1500)\r\n97.5.6(230.1;230.2)\r\n"
     "97.4.4(3.5)\r\n110.1(06)\r\n0.8.0(1)\r\n2.8.4(3)\r\n"},
    {"ZETUG 400 (OBIS)", "ZETUG", 400,
     "0.9.2(09.12.24)\r\n0.9.1(10.00.00)\r\n1.7.0(1.234*kW)\r\n2.7.0(0.000*kW)\r\n1.4.0(0.123*kW)(15)\r\n"
     "32.7.0(230.1*V)\r\n52.7.0(x)\r\nC.51.1(15)\r\n1.8.0(001234.567*kWh)\r\n4.8.3(1*kvarh)\r\n"},
    {"LZQM (EMH lists)", "LZQM", 40,
     "29.(24.12.99)\r\n28.(13.45.30)\r\n97.1.4(1500;2500;3500;7500)\r\n97.2.0(1234,5)\r\n97.3.2(2000)\r\n"
     "0.4.(15:1.234*kW)\r\n97.5.4(230,1;229,8;231,0)\r\n97.4.4(1.5;2.5;3.5)\r\n1.8.2(00123.4*kWh)\r\n"},
    {"LZQJ (EMH lists)", "LZQJ", 0,
     "29.(24.12.99)\r\n28.(13.45.30)\r\n97.1.4(1500;2500;3500;7500)\r\n97.2.4(100;200;300;600)\r\n"
     "0.4.(15:0012.345*kW)\r\n0.43.(15)\r\n\x02(12)\r\n1.8.2(00123,4*kWh)\r\n"},
    {"LZM (answers)", "LZM", 0,
     "29.(24.12.99)\r\n28.(13.45.30)\x03"
     "B\x02(001500)\x03"
     "B0.4.(15:2.5)\x03"
     "B0.43.(15)\x03"
     "B0.8.2(123.4)\x03"
     "B0.8.1(1)\x03"
     "B\r\n"},
    {"YUT 208 (OBIS, THD)", "YUT", 208,
     "0.9.2(20-02-29)\r\n0.9.1(12:30:00)\r\n1.7.0(0.512*kW)\r\n2.7.0(0.000*kW)\r\n5.4.0(0.5*kvar)(20)\r\n"
     "32.7.0(230.1*V)\r\n32.7.124(2.5*%)\r\n133.0.0(000E)\r\n1.8.0(12.5*kWh)\r\n8.8.4(1*kvarh)\r\n"},
    {"LZQJ-XC (OBIS)", "LZQJ-XC", 0,
     "0.9.2(0200102)\r\n0.9.1(0145647)\r\n:1.7.0(0.512*kW)\r\n:32.7.0(230.1*V)\r\n"
     "1.4.0(011)(0.038*kW)\r\n1.8.0(12.5*kWh)\r\n4.8.4(1*kvarh)\r\n"},
};

// Register lines: CR LF ends a line, and for LZM ")" ETX ends an answer.
int countLines(const QByteArray &s, const char *typek)
{
    // Counts terminators, not parsed registers. One LZM round gives 6, as its first line ends in
    // CR LF and is not counted.
    return static_cast<int>(
        s.count(qstrcmp(typek, "LZM") == 0 ? QByteArrayView(")\x03") : QByteArrayView("\r\n")));
}

} // namespace

// Returns 1 when a decode is abandoned and 0 otherwise, so a script that wants to enforce the goal
// has to look for "below goal" in the output.
int main()
{
    // Equals 200 ns per line.
    constexpr double Goal = 5e6; // lines per second in every section
    std::printf("goal: at least %.0f lines/s in every section\n", Goal);
    std::printf("%-34s %12s %14s %10s\n", "family", "lines", "lines/s", "wire share");
    for (const Family &f : Families) {
        // Without lines of its own a family reads the built-in sample readout over and over.
        const QByteArray round = f.lines ? QByteArray(f.lines) : OnlineSampleReadout();
        QByteArray text;
        // The size is tested before a whole round is added, so the text never ends in the middle
        // of a line and overshoots by less than one round. The ELSTER round of 34 bytes goes in
        // 246,724 times, making 8,388,616 bytes. An empty round would loop forever.
        while (text.size() < 8 * 1024 * 1024)
            text += round;
        // The end of the readout: "!", CR LF, ETX and one character after it. The A stands in its
        // own literal because \x03A would be read as the one byte 0x3A.
        text += "!\r\n\x03"
                "A";
        // Counted outside the timed part. The closing "!" line adds one for the CR LF families, so
        // ELSTER has 2 x 246,724 + 1 = 493,449; for LZM it adds none, since its ETX does not
        // follow ")".
        const int lines = countLines(text, f.typek);
        OnlineDecodeInput in;
        in.text = text;
        in.typek = f.typek;
        in.mrvSoft = f.firmware;
        in.softByte = f.firmware;
        in.meterNumber = "12345678";
        // One warm-up pass, then the best of three.
        DecodeOnlineText(in);
        // Negative means that no pass has been timed yet, so the first one is taken whatever its
        // time.
        qint64 best = -1;
        for (int i = 0; i < 3; ++i) {
            QElapsedTimer clock;
            clock.start();
            const OnlineDecodeResult r = DecodeOnlineText(in);
            // Read while r is still alive, so the time covers building the result but not freeing
            // it.
            const qint64 ns = clock.nsecsElapsed();
            // No rate is printed for this family, and the families after it in the table are not
            // measured.
            if (r.abandoned) {
                std::printf("%s: abandoned\n", f.name);
                return 1;
            }
            // The minimum is kept because other load on the machine can only lengthen a pass.
            if (best < 0 || ns < best)
                best = ns;
        }
        const double seconds = best / 1e9;
        // Ten bits a byte at 9600 baud: the 8,388,621 bytes of the ELSTER text would take about
        // 8,738 s.
        const double wireSeconds = text.size() * 10.0 / 9600.0;
        const double rate = lines / seconds;
        // The share is a percentage: ELSTER decoded at exactly the goal rate would take 0.0987 s,
        // shown as 0.00113%.
        std::printf("%-34s %12d %14.0f %9.5f%% %s\n", f.name, lines, rate, 100.0 * seconds / wireSeconds,
                    rate >= Goal ? "" : "below goal");
    }
    return 0;
}
