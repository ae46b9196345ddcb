// Reads a load profile of 15-minute records (the maker's older numbering: blocks asked by index,
// "R1QI(") from meter-sim on a pseudo-terminal with real timers, and prints the time it took
// divided by its floor. The session is timed from Connect (line check, sign-on at 300 baud,
// option select for 9600 baud, password) to the delivered profile.
//
// The floor is the wire time plus the mandated waits:
// - wire time: the bytes both ways at 10 bits a byte at the speed they belong to. At 300 baud:
//   the sign-on request "/?!" CR LF, the meter's identification line and the option select
//   "ACK 0 5 Y" CR LF; at 9600 baud: everything after. The meter's bytes are counted as the
//   session received them (its terminal view); the configurator's are its commands as meter-sim
//   received them (--verbose), each framed as SOH, code, STX, data, ETX, block check. Wake-up
//   NULs and repeats the configurator may send are not counted (they only lower the floor).
//   On a pseudo-terminal the configurator's bytes leave at once and meter-sim paces its own at
//   --baud (9600 from the first byte), so the sign-on takes less than the floor says; the
//   sign-on's share of the wire time is printed;
// - the meter's reaction time (meter-sim --reaction, 200 ms) before each of its messages: the
//   identification, the password request and one answer to every command it received;
// - the engine's own protocol wait: the 1500 ms line check before the sign-on request. Its
//   machine's ticks (50 ms during a profile readout) and any further pauses it takes are not
//   in the floor: they are what the ratio shows.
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

// Counts the meter's bytes as the session received them, its identification apart.
class ReceivedBytes : public meter::TerminalView
{
public:
    qint64 identificationBytes = 0;
    qint64 bytes = 0;
    bool isVisible() const override { return true; }
    bool isActive() const override { return true; }
    void setActive(bool) override {}
    void writeSent(const QByteArray &) override {}
    void writeReceived(const QByteArray &b) override
    {
        if (m_identified) {
            bytes += b.size();
            return;
        }
        // The identification line is the meter's only message at the sign-on speed.
        m_line += b;
        const qsizetype end = m_line.indexOf("\r\n");
        if (end < 0)
            return;
        m_identified = true;
        identificationBytes = end + 2;
        bytes += m_line.size() - identificationBytes;
    }

private:
    QByteArray m_line;
    bool m_identified = false;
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
              {"--pty", "--baud", QString::number(Baud), "--reaction", QString::number(ReactionMs),
               "--profile", "older", "--profile-days", QString::number(days + 2), "--period", "15",
               "--verbose"});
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

    // The configurator's bytes: the sign-on request "/?!" CR LF and the option select
    // "ACK 0 Z Y" CR LF at the sign-on speed, then every command meter-sim received, framed:
    // SOH, code, STX, data, ETX, block check (four bytes more than "code data").
    int commands = 0;
    qint64 sent = 0;
    for (const QByteArray &line : simOut.split('\n')) {
        if (line.startsWith("command ")) {
            ++commands;
            sent += line.size() - 8 + 4;
        }
    }
    const qint64 signOnSent = 5 + 6;
    const int answers = 2 + commands; // identification, password request, an answer per command
    const double signOnWire = double(signOnSent + received.identificationBytes) * 10 * 1000 / SignOnBaud;
    const double wire = signOnWire + double(sent + received.bytes) * 10 * 1000 / Baud;
    const double waits = double(answers) * ReactionMs + LineCheckMs;
    const double floor = wire + waits;
    const int records = int(profile.count("\n("));
    std::printf(
        "run %d: %d days, %d records, %lld bytes sent, %lld received, %d answers: %lld ms, floor %.0f ms "
        "(wire %.0f ms, of it sign-on %.0f ms; waits %.0f ms), elapsed / floor = %.3f\n",
        run, days, records, static_cast<long long>(signOnSent + sent),
        static_cast<long long>(received.identificationBytes + received.bytes), answers,
        static_cast<long long>(elapsed), floor, wire, signOnWire, waits, double(elapsed) / floor);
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
