// Parses a multi-megabyte data readout as the meter component receives it and prints the time
// that took as a fraction of the readout's time on the wire: the receive parser in table mode
// (pieces of 1, 64 and 4096 bytes, as a serial port or a socket hands them over) followed by the
// block check of the whole answer; and a long register answer, which is not moved aside.
#include "meter/iec_frames.h"
#include "meter/receive_parser.h"

#include <QElapsedTimer>

#include <cstdio>

using namespace meter;

namespace {

struct Hooks : ReceiveParser::Hooks
{
    void debugLine(const QString &) override {}
    void rawReceived(const QByteArray &) override {}
    bool mbusTelegram(const QByteArray &, int) override { return true; }
};

QByteArray readout(qsizetype bytes)
{
    QByteArray lines;
    lines.reserve(bytes + 64);
    for (int i = 0; lines.size() < bytes; ++i)
        lines += "P.01(2603" + QByteArray::number(10000 + i % 89999) +
                 ")(00)(15)(6)(1.5)(kW)(2.5)(kvar)(0.1)(kW)\r\n";
    return MakeBCCFrame(lines + "!\r\n");
}

// Milliseconds to parse the answer in pieces of the given size and check it, in that state and mode.
double parseMs(const QByteArray &answer, qsizetype piece, TLZQJMode mode)
{
    LzqjFields f;
    Hooks hooks;
    ReceiveParser parser(f, hooks);
    f.MachineState = ms_WaitForData;
    f.FLZQJMode = mode;
    QElapsedTimer clock;
    clock.start();
    for (qsizetype at = 0; at < answer.size(); at += piece)
        parser.feed(answer.mid(at, piece)).into(f);
    const bool complete = f.GotETX && CheckCRC(f.SBuffer.text(), false, {});
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!complete || f.SBuffer.size() != answer.size()) {
        std::fprintf(stderr, "meter_parser_bench: the answer was not parsed whole\n");
        std::exit(1);
    }
    return ms;
}

double wireMs(qsizetype bytes, int baud)
{
    return double(bytes) * 10.0 * 1000.0 / baud;
}

} // namespace

int main()
{
    const QByteArray table = readout(4 << 20);
    std::printf("Data readout of %.1f MB, parse time / wire time:\n", double(table.size()) / (1 << 20));
    for (qsizetype piece : {qsizetype(1), qsizetype(64), qsizetype(4096)}) {
        const double ms = parseMs(table, piece, lcmFR);
        std::printf("  pieces of %4lld B: %8.1f ms = %.5f of 9600 baud, %.5f of 115200 baud\n",
                    (long long)piece, ms, ms / wireMs(table.size(), 9600), ms / wireMs(table.size(), 115200));
    }
    const QByteArray answer = readout(1 << 20);
    const double ms = parseMs(answer, 64, lcmRR);
    std::printf("Register answer of %.1f MB in pieces of 64 B: %.1f ms = %.5f of 9600 baud\n",
                double(answer.size()) / (1 << 20), ms, ms / wireMs(answer.size(), 9600));
    return 0;
}
