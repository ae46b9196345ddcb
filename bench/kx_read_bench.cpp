// Reads and writes a KX module served by kx-sim over loopback TCP with real timers and prints,
// for each, the time it took divided by its floor: the waits the session itself must make.
//
// A read: 1000 ms after the connection is made, 300 ms to the first wake-up word, the first
// 100 ms machine tick after its answer, 1000 ms before the first request; then one tick for
// each request after the second. The second request costs no tick of its own: the tick that
// falls due as the 1000 ms wait ends can come at once after the first request's answer. So a
// read of N requests has the floor 2400 + (N - 2) x 100 ms: 2700 ms for a KXqm (blocks 00..03
// and the clock: 5 requests), 3600 ms for a ROr-u from firmware 1.04 (blocks 00..0C and the
// clock: 14 requests).
//
// A ROr-u write, from the moment it is asked for: the first block at once, one tick for each
// following 128-byte block (01..04) and for the first 1024-byte block, then each 1024-byte
// block (05..0C) sent in four 256-byte pieces with 200 ms after each (800 ms; the tick after
// the last piece can come at once), then the request to save and restart: 4 x 100 + 8 x 800 =
// 6800 ms.
#include "kxcfg/blocks/device_info.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/session_host.h"
#include "kxcfg/link/session_requests.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {

constexpr double readFloorMs(int requests)
{
    return 1000 + 300 + 100 + 1000 + (requests - 2) * 100;
}
constexpr double RoruWriteFloorMs = 4 * 100 + 8 * (4 * 200);

// The window's side, reduced to the settings of a GPRS session.
class BenchHost : public kxcfg::SessionHost
{
public:
    QString tcpPort;
    int interfaceIndex() const override { return 2; }
    int modeIndex() const override { return 0; }
    QString serialDevice() const override { return {}; }
    QString moduleAddress() const override { return QStringLiteral("127.0.0.1"); }
    QString configPort() const override { return tcpPort; }
    QString connectTimeout() const override { return QStringLiteral("7000"); }
    QString configPassword() const override { return {}; }
    QString initString() const override { return {}; }
    QString phoneNumber() const override { return {}; }
    int dialingIndex() const override { return 0; }
    bool setClockChecked() const override { return false; }
    QString text(int number) const override { return QString::number(number); }
    void writeLog(const QString &, const QString &) override {}
    void memoLine(const QString &) override {}
    void clearMemo() override {}
    void showProgress(int, int, bool) override {}
    void showStatus(const QString &) override {}
    void showWaitStatus(const QString &, qint64) override {}
    void setClockCaption(const QString &) override {}
    void sessionStarting(kxcfg::LinkInterface) override {}
    void sessionRunning() override {}
    void sessionEnded() override {}
    void stopRequested() override {}
    void applyDeviceInfo(const kxcfg::DeviceInfo &) override {}
    void hideConfiguration(bool) override {}
    void showDiagnostics(bool) override {}
    void enableDiagnosticButtons() override {}
    void startMeterCheck() override {}
    void programmingCompleted() override { written = true; }
    QString writeInterrupted() override { return {}; }
    bool written = false;
};

// Keeps the blocks read, to write them back, and notes when the module's clock, the last item
// of a read, has arrived.
class ReadEnd : public kxcfg::BlockCodecs
{
public:
    bool done = false;
    QMap<int, QByteArray> blocks;
    void resetForSession() override { done = false; }
    void decodeBlock(int block, const QByteArray &data) override { blocks[block] = data; }
    // The block's contents as read (the reply holds the block number before them).
    QByteArray encodeBlock(int block) override { return blocks.value(block).right(kxcfg::blockSize(block)); }
    void decodeDateTime(const QByteArray &) override { done = true; }
    QByteArray encodeDateTime() override { return {}; }
    void decodeSignalQuality(const QByteArray &) override {}
    void decodeBaseStations(const QByteArray &) override {}
};

bool waitFor(const std::function<bool()> &done, int ms)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

// A kx-sim on a loopback port for as long as it lives.
class Simulator
{
public:
    explicit Simulator(int firmware)
    {
        m_process.start(QStringLiteral(KX_SIM_PATH),
                        {"--listen", "127.0.0.1:0", "--firmware", QString::number(firmware)});
        if (!m_process.waitForStarted(5000) || !m_process.waitForReadyRead(5000))
            return;
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"))
                                              .match(QString::fromLatin1(m_process.readLine()));
        if (m.hasMatch())
            port = m.captured(1);
    }
    ~Simulator()
    {
        m_process.kill();
        m_process.waitForFinished(3000);
    }
    QString port; // empty when it did not start

private:
    QProcess m_process;
};

struct Ratios
{
    double sum = 0;
    int count = 0;
    void add(const char *what, int run, qint64 ms, double floor)
    {
        const double ratio = double(ms) / floor;
        sum += ratio;
        ++count;
        std::printf("%s run %d: %lld ms, elapsed / floor = %.3f\n", what, run, static_cast<long long>(ms),
                    ratio);
    }
    void mean(const char *what) const { std::printf("%s mean elapsed / floor = %.3f\n", what, sum / count); }
};

// Runs reads (and, when asked, writes after them) of the module of that firmware; false when a
// session did not complete.
bool measure(const char *what, int firmware, int readRequests, bool write, int runs)
{
    Simulator sim(firmware);
    if (sim.port.isEmpty()) {
        std::fprintf(stderr, "kx-sim did not start\n");
        return false;
    }
    BenchHost host;
    host.tcpPort = sim.port;
    ReadEnd end;
    kxcfg::ConfigSession session(host);
    session.setCodecs(&end);

    const double readFloor = readFloorMs(readRequests);
    std::printf("%s read over loopback TCP, %d requests, floor %.0f ms\n", what, readRequests, readFloor);
    if (write)
        std::printf("%s write over loopback TCP, floor %.0f ms\n", what, RoruWriteFloorMs);
    Ratios reads, writes;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        session.btnStartClick();
        if (!waitFor([&] { return end.done; }, 20000)) {
            std::fprintf(stderr, "the read did not complete\n");
            return false;
        }
        reads.add("read ", i + 1, t.elapsed(), readFloor);
        if (write) {
            host.written = false;
            t.restart();
            session.startWrite();
            if (!waitFor([&] { return host.written; }, 30000)) {
                std::fprintf(stderr, "the write did not complete\n");
                return false;
            }
            writes.add("write", i + 1, t.elapsed(), RoruWriteFloorMs);
        } else {
            session.btnEndClick();
        }
        waitFor([&] { return !session.isRunning(); }, 5000);
    }
    reads.mean("read ");
    if (write)
        writes.mean("write");
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    platform::DialogRecorder quiet; // no message boxes in a benchmark
    if (!measure("KXqm", 2100, 5, false, runs))
        return 1;
    if (!measure("ROr-u 1.04", 104, 14, true, runs))
        return 1;
    return 0;
}
