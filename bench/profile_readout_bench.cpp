// Reads a load profile of 15-minute records (the maker's older numbering: blocks asked by index,
// "R1QI(") from meter-sim on a pseudo-terminal with real timers, and prints the time it took
// divided by its floor. The session is timed from Connect (line check, sign-on at 300 baud,
// option select for 9600 baud, password) to the delivered profile.
//
// The floor is the wire time plus the mandated waits:
// - wire time: every byte both ways at 10 bits a byte at the speed it belongs to: the
//   configurator's bytes up to and with its option select and the meter's identification at
//   300 baud, everything after at 9600 baud. The bytes are counted as the session saw them
//   (its terminal view), so repeats and NULs count too. On a pseudo-terminal the configurator's
//   bytes leave at once and meter-sim paces its own at --baud (9600 from the first byte), so
//   the sign-on is faster than the floor says: the ratio is slightly understated, by at most
//   the sign-on's share (printed);
// - the meter's reaction time (meter-sim --reaction, 200 ms) before each of its messages: the
//   identification, the password request and one answer to every command it received (counted
//   from meter-sim --verbose);
// - the engine's own protocol waits on this path: the 1500 ms line check before the sign-on
//   request ("Linia czysta"), and the delays the engine announces in its debug lines
//   ("Przejście w Delay ...", "Inside AT: ..." stops) are NOT counted: they are what this
//   ratio is there to show.
//
// Argument 1: days of the profile read (default 31); argument 2: runs (default 1).
#include "meter/lzqj.h"
#include "meter/trace_outputs.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QProcess>

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int ReactionMs = 200;
constexpr int SignOnBaud = 300;
constexpr int Baud = 9600;
constexpr double LineCheckMs = 1500;

// Counts the bytes both ways, the sign-on part apart.
class ByteCounter : public meter::TerminalView
{
public:
    qint64 signOnBytes = 0;
    qint64 bytes = 0;
    bool optionSent = false;
    bool isVisible() const override { return true; }
    bool isActive() const override { return true; }
    void setActive(bool) override {}
    void writeSent(const QByteArray &b) override
    {
        if (!optionSent) {
            signOnBytes += b.size();
            // The option select "ACK 0 Z Y CR LF" is the last message at the sign-on speed.
            optionSent = b.startsWith('\x06');
        } else {
            bytes += b.size();
        }
    }
    void writeReceived(const QByteArray &b) override
    {
        // The identification is the meter's only message before the option select.
        (optionSent ? bytes : signOnBytes) += b.size();
    }
};

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

bool runOnce(int days, int run)
{
    QProcess sim;
    sim.start(QStringLiteral(METER_SIM_PATH),
              {"--pty", "--baud", QString::number(Baud), "--reaction", QString::number(ReactionMs), "--profile",
               "older", "--profile-days", QString::number(days + 2), "--period", "15", "--verbose"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "meter-sim did not start\n");
        return false;
    }
    const QString path = QString::fromLatin1(sim.readLine()).trimmed();
    QByteArray simOut;
    QObject::connect(&sim, &QProcess::readyReadStandardOutput, [&] { simOut += sim.readAllStandardOutput(); });

    meter::TLZQJ c;
    ByteCounter counter;
    c.Terminal = &counter;
    c.setComDevice(path);
    c.setComSpeed(Baud);
    c.setLZQJMode(meter::lcmRR);
    bool connected = false, delivered = false;
    int errors = 0;
    QByteArray profile;
    c.OnConnect = [&](meter::TCustomLZQJ *) { connected = true; };
    c.OnError = [&](meter::TCustomLZQJ *, const QString &, int) { ++errors; };
    c.OnMeterReaded = [&](meter::TCustomLZQJ *, const QByteArray &data, bool) {
        profile = data;
        delivered = true;
    };

    QElapsedTimer t;
    t.start();
    c.Connect();
    if (!waitFor([&] { return (connected && c.GetMachineState() == meter::ms_Idle) || errors > 0; }, 60000) ||
        errors > 0) {
        std::fprintf(stderr, "the sign-on did not complete (%d errors)\n", errors);
        return false;
    }
    const QDate today = QDate::currentDate();
    c.ReadProfile(0, today.addDays(-days), today.addDays(-1));
    if (!waitFor([&] { return delivered || errors > 0; }, 3600000) || !delivered) {
        std::fprintf(stderr, "the profile readout did not complete (%d errors)\n", errors);
        return false;
    }
    const qint64 elapsed = t.elapsed();
    c.Disconnect();
    waitFor([&] { return !c.MainTimer()->isEnabled(); }, 10000);
    sim.terminate();
    sim.waitForFinished(3000);
    simOut += sim.readAllStandardOutput();

    const int commands = int(simOut.count("command "));
    const int answers = 2 + commands; // identification, password request, an answer per command
    const double signOnWire = double(counter.signOnBytes) * 10 * 1000 / SignOnBaud;
    const double wire = signOnWire + double(counter.bytes) * 10 * 1000 / Baud;
    const double waits = double(answers) * ReactionMs + LineCheckMs;
    const double floor = wire + waits;
    const int records = int(profile.count("\n("));
    std::printf("run %d: %d days, %d records, %lld + %lld bytes, %d answers: %lld ms, floor %.0f ms "
                "(wire %.0f ms, of it sign-on %.0f ms; waits %.0f ms), elapsed / floor = %.3f\n",
                run, days, records, static_cast<long long>(counter.signOnBytes), static_cast<long long>(counter.bytes),
                answers, static_cast<long long>(elapsed), floor, wire, signOnWire, waits, double(elapsed) / floor);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int days = argc > 1 ? std::max(1, atoi(argv[1])) : 31;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 1;
    platform::DialogRecorder quiet; // no message boxes in a benchmark
    for (int i = 0; i < runs; ++i) {
        if (!runOnce(days, i + 1))
            return 1;
    }
    return 0;
}
