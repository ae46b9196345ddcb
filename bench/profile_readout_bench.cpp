// Reads a load profile of 15-minute records (the maker's older numbering: blocks asked by index,
// "R1QI(") from meter-sim on a pseudo-terminal with real timers, and prints the time it took
// divided by its floor and the CPU time the engine used. The session is timed from Connect
// (sign-on, option select for 9600 baud, password) to the delivered profile. The same bench
// times the test readout: the test connection (TestConnect, the configurator's meter check:
// the addressed call, the sign-on and the password) to its report of the connection.
//
// The floor is what the line and the meter take, with the waits the engine must keep:
// - wire time: the bytes both ways at the line speed in force. meter-sim on a pseudo-terminal
//   paces its bytes at --baud (9600) from the first byte on, the sign-on included (a pseudo-
//   terminal has no line speed: the session's 300 baud changes nothing on it), so the meter's
//   bytes count at 9600. The configurator's bytes arrive at once on a pseudo-terminal: they
//   take no line time there; what they would take at 9600 on a real line is printed beside
//   (and a second ratio with them in). The meter's bytes are counted as the session received
//   them (its terminal view); the configurator's are its commands as meter-sim received them
//   (--verbose), each framed as SOH, code, STX, data, ETX, block check, and the sign-on
//   texts;
// - the meter's reaction time (meter-sim --reaction, 200 ms) before each of its answers;
// - the shortest reaction time (20 ms) the engine keeps between an answer and the next request;
// - the waits the readout names in ms, when it runs them: on this path only the pauses at a
//   period boundary of the meter's clock (1000 ms before the clock is asked again, 1500 ms
//   before the record index is computed again), counted from the session's log;
// - for the test readout, the waits its sign-on names: the pause after the wake-up character
//   before the addressed call (500 ms, the component's default) and the pause after the
//   answer to the addressed call before the sign-on request (50 ms);
// - the 1500 ms line check before the sign-on runs only on RS-485 and current-loop links, not
//   on this optical link: it is not in the floor.
// The engine's CPU time is the process's, from the start to the delivery (meter-sim is a
// process of its own). It depends on how often the bytes reach the process: meter-sim hands them
// over as a PC's UART does (--load 14: its receive FIFO at a 16550's trigger level, each load when
// its last byte has come, the rest at the end of the answer), which leaves the wire time as it is;
// "trickle" as an argument has them trickle in every 2 ms instead (two bytes a time at 9600 baud),
// the most wake-ups a line can cost.
//
// Argument 1: days of the profile read (default 31), or "test" for the test readout;
// argument 2: runs (default 1); further arguments: "-v" for the session's log with the time of
// each line, "trickle" (see above).
#include "meter/lzqj.h"
#include "meter/session/session_core.h"
#include "meter/trace_outputs.h"

#include "platform/dialogs.h"
#include "platform/open_port.h"
#include "platform/port.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <vector>

namespace {

constexpr int ReactionMs = 200;
constexpr int Baud = 9600;
constexpr int ShortestReactionMs = meter::SessionCore::ShortestReactionMs;
constexpr double ClockCheckPauseMs = 1000;
constexpr double RecalcPauseMs = 1500;
constexpr double WakeUpPauseMs = 500;
constexpr double AddressAnswerPauseMs = 50;

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1000 + double(t.tv_nsec) / 1e6;
}

double wireMs(qint64 bytes)
{
    return double(bytes) * 10 * 1000 / Baud;
}

// Counts the meter's bytes as the session received them.
class ReceivedBytes : public meter::TerminalView
{
public:
    qint64 bytes = 0;
    int blocks = 0;
    bool isVisible() const override { return true; }
    bool isActive() const override { return true; }
    void setActive(bool) override {}
    void writeSent(const QByteArray &) override {}
    void writeReceived(const QByteArray &b) override
    {
        bytes += b.size();
        ++blocks;
    }
};

// Runs the event loop, sleeping while nothing happens, until done() or ms have passed.
bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    QTimer look; // wakes the loop now and then to look at the time
    look.start(50);
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return done();
}

struct Result
{
    double ratio = 0;
    double cpuPercent = 0;
};

// The commands meter-sim received, framed as they came.
struct Commands
{
    int count = 0;
    qint64 bytes = 0;
};

Commands commandsIn(const QByteArray &simOut)
{
    Commands c;
    for (const QByteArray &line : simOut.split('\n')) {
        if (line.startsWith("command ")) {
            ++c.count;
            c.bytes += line.size() - 8 + 4;
        }
    }
    return c;
}

bool g_verbose = false; // the session's log lines with the ms since the start
int g_load = 14;        // bytes per delivery from meter-sim (0: as they trickle)

bool runOnce(int days, int run, Result *result)
{
    const bool test = days == 0;
    QProcess sim;
    sim.start(QStringLiteral(METER_SIM_PATH),
              {"--pty", "--baud", QString::number(Baud), "--reaction", QString::number(ReactionMs),
               "--profile", "older", "--profile-days", QString::number(std::max(days, 1) + 2), "--period",
               "15", "--load", QString::number(g_load), "--verbose"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "meter-sim did not start\n");
        return false;
    }
    const QString path = QString::fromLatin1(sim.readLine()).trimmed();
    QByteArray simOut;
    QObject::connect(&sim, &QProcess::readyReadStandardOutput,
                     [&] { simOut += sim.readAllStandardOutput(); });

    meter::TLZQJ c;
    ReceivedBytes received;
    c.Terminal = &received;
    c.setComDevice(path);
    c.setComSpeed(Baud);
    c.setLZQJMode(meter::lcmRR);
    bool connected = false, delivered = false;
    int errors = 0, clockPauses = 0, recalcPauses = 0;
    QByteArray profile;
    c.OnConnect = [&](meter::TCustomLZQJ *) { connected = true; };
    c.OnError = [&](meter::TCustomLZQJ *, const QString &, int) { ++errors; };
    c.OnMeterReaded = [&](meter::TCustomLZQJ *, const QByteArray &data, bool) {
        profile = data;
        delivered = true;
    };
    QElapsedTimer t;
    c.OnDebug = [&](meter::TCustomLZQJ *, const QString &line) {
        if (g_verbose)
            std::printf("%6lld %s\n", static_cast<long long>(t.elapsed()), qPrintable(line));
        if (line.startsWith(QLatin1String("Inside AT:")))
            ++clockPauses;
        else if (line.startsWith(QLatin1String("DELAY PRZEINDEKSOWANIE")))
            ++recalcPauses;
    };

    platform::Port *port = nullptr;
    if (test) {
        port = platform::createPort(platform::LinkSettings::Medium::Serial, &c);
        if (!platform::openPort(*port, platform::LinkSettings::serial(path))) {
            std::fprintf(stderr, "the pseudo-terminal did not open\n");
            return false;
        }
    }

    const double cpu0 = cpuMs();
    t.start();
    if (test)
        c.TestConnect(port);
    else
        c.Connect();
    // The test readout is over when it reports the connection; a readout goes on from the idle
    // session.
    if (!waitFor([&] { return (connected && (test || c.GetMachineState() == meter::ms_Idle)) || errors > 0; },
                 60000) ||
        errors > 0) {
        std::fprintf(stderr, "the sign-on did not complete (%d errors)\n", errors);
        return false;
    }
    if (!test) {
        const QDate today = QDate::currentDate();
        c.ReadProfile(0, today.addDays(-days), today.addDays(-1));
        if (!waitFor([&] { return delivered || errors > 0; }, 3600000) || !delivered) {
            std::fprintf(stderr, "the profile readout did not complete (%d errors)\n", errors);
            return false;
        }
    }
    const qint64 elapsed = t.elapsed();
    const double cpu = cpuMs() - cpu0;
    // What meter-sim received up to here (its lines come as it prints them).
    waitFor([] { return false; }, 100);
    const Commands commands = commandsIn(simOut);
    const qint64 receivedBytes = received.bytes;
    if (test)
        c.DisconnectFromMeter();
    c.Disconnect();
    waitFor([&] { return !c.MainTimer()->isEnabled(); }, 10000);
    sim.terminate();
    sim.waitForFinished(3000);

    // The configurator's texts outside the command frames: the sign-on request "/?!" CR LF
    // and the option select "ACK 0 Z Y" CR LF; the test readout's wake-up character and
    // addressed call "/A" CR LF before them.
    const qint64 signOnSent = 5 + 6 + (test ? 1 + 4 : 0);
    const qint64 sent = signOnSent + commands.bytes;
    // A request before every answer: the sign-on request (answered by the identification), the
    // option select (answered by the password request), every command; the addressed call.
    const int requests = 2 + commands.count + (test ? 1 : 0);
    const double wire = wireMs(receivedBytes);
    const double reaction = double(requests) * ReactionMs;
    const double gaps = double(requests) * ShortestReactionMs;
    const double named = clockPauses * ClockCheckPauseMs + recalcPauses * RecalcPauseMs +
                         (test ? WakeUpPauseMs + AddressAnswerPauseMs : 0);
    const double floor = wire + reaction + gaps + named;
    const double sentWire = wireMs(sent);
    const int records = int(profile.count("\n("));
    result->ratio = double(elapsed) / floor;
    result->cpuPercent = cpu * 100 / double(elapsed);
    std::printf("run %d: %s, %d records, %d requests, %lld bytes sent, %lld received: %lld ms\n", run,
                test ? "test readout" : qPrintable(QStringLiteral("%1 days").arg(days)), records, requests,
                static_cast<long long>(sent), static_cast<long long>(receivedBytes),
                static_cast<long long>(elapsed));
    std::printf("  floor %.0f ms = meter's bytes at %d baud %.0f + reaction %d x %d ms %.0f + shortest "
                "reaction %d x %d ms %.0f + named waits %.0f (%d clock pauses, %d index pauses%s); no "
                "line check on this link\n",
                floor, Baud, wire, requests, ReactionMs, reaction, requests, ShortestReactionMs, gaps, named,
                clockPauses, recalcPauses,
                test ? ", wake-up pause 500, pause after the address answer 50" : "");
    std::printf("  elapsed / floor = %.3f; with the configurator's bytes at %d baud (%.0f ms, no time on a "
                "pseudo-terminal) %.3f; engine CPU %.0f ms = %.2f%% of elapsed (%d blocks received)\n",
                result->ratio, Baud, sentWire, double(elapsed) / (floor + sentWire), cpu, result->cpuPercent,
                received.blocks);
    std::fflush(stdout);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool test = argc > 1 && std::strcmp(argv[1], "test") == 0;
    const int days = test ? 0 : argc > 1 ? std::max(1, atoi(argv[1])) : 31;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 1;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0)
            g_verbose = true;
        else if (std::strcmp(argv[i], "trickle") == 0)
            g_load = 0;
    }
    double load[3] = {0, 0, 0};
    if (getloadavg(load, 3) == 3)
        std::printf("load average at the start: %.2f %.2f %.2f; meter-sim delivers %s\n", load[0], load[1],
                    load[2], g_load ? "in loads of 14 bytes (a 16550's FIFO)" : "as the bytes trickle in");
    platform::DialogRecorder quiet; // no message boxes in a benchmark
    std::vector<Result> results;
    for (int i = 0; i < runs; ++i) {
        Result r;
        if (!runOnce(days, i + 1, &r))
            return 1;
        results.push_back(r);
    }
    if (runs > 1) {
        std::vector<double> ratios;
        for (const Result &r : results)
            ratios.push_back(r.ratio);
        std::sort(ratios.begin(), ratios.end());
        std::printf("%d runs: elapsed / floor min %.3f median %.3f max %.3f\n", runs, ratios.front(),
                    ratios[ratios.size() / 2], ratios.back());
        std::vector<double> cpu;
        for (const Result &r : results)
            cpu.push_back(r.cpuPercent);
        std::sort(cpu.begin(), cpu.end());
        std::printf("%d runs: engine CPU %% of elapsed min %.2f median %.2f max %.2f\n", runs, cpu.front(),
                    cpu[cpu.size() / 2], cpu.back());
    }
    if (getloadavg(load, 3) == 3)
        std::printf("load average at the end: %.2f %.2f %.2f\n", load[0], load[1], load[2]);
    return 0;
}
