// Reads a KXqm from kx-sim over loopback TCP with real timers and prints the time the read took
// divided by its floor: the waits the session must make (1000 ms after the connection is made,
// 300 ms to the first wake-up word, 1000 ms before the first request) and one 100 ms machine
// tick for each of the five requests.
#include "kxcfg/config_session.h"
#include "kxcfg/device_info.h"
#include "kxcfg/session_host.h"

#include "platform/dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>

#include <cstdio>

namespace {

constexpr double FloorMs = 1000 + 300 + 1000 + 5 * 100;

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
    void setClockCaption(const QString &) override {}
    void sessionStarting(int) override {}
    void sessionRunning() override {}
    void sessionEnded() override {}
    void stopRequested() override {}
    void applyDeviceInfo(const kxcfg::DeviceInfo &) override {}
    void hideConfiguration(bool) override {}
    void showDiagnostics(bool) override {}
    void enableDiagnosticButtons() override {}
    void startMeterCheck() override {}
    void programmingCompleted() override {}
};

// Notes when the module's clock, the last item of a read, has arrived.
class ReadEnd : public kxcfg::BlockCodecs
{
public:
    bool done = false;
    void resetForSession() override { done = false; }
    void decodeBlock(int, const QByteArray &) override {}
    QByteArray encodeBlock(int) override { return {}; }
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;

    QProcess sim;
    sim.start(QStringLiteral(KX_SIM_PATH), {"--listen", "127.0.0.1:0", "--firmware", "2100"});
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        std::fprintf(stderr, "kx-sim did not start\n");
        return 1;
    }
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)")).match(QString::fromLatin1(sim.readLine()));
    if (!m.hasMatch()) {
        std::fprintf(stderr, "kx-sim did not say where it listens\n");
        return 1;
    }

    platform::DialogRecorder quiet; // no message boxes in a benchmark
    BenchHost host;
    host.tcpPort = m.captured(1);
    ReadEnd end;
    kxcfg::ConfigSession session(host);
    session.setCodecs(&end);

    std::printf("KXqm read over loopback TCP, floor %.0f ms\n", FloorMs);
    double sum = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        session.btnStartClick();
        if (!waitFor([&] { return end.done; }, 20000)) {
            std::fprintf(stderr, "the read did not complete\n");
            return 1;
        }
        const double ratio = double(t.elapsed()) / FloorMs;
        sum += ratio;
        std::printf("run %d: %lld ms, elapsed / floor = %.3f\n", i + 1, static_cast<long long>(t.elapsed()), ratio);
        session.btnEndClick();
        waitFor([&] { return !session.isRunning(); }, 5000);
    }
    std::printf("mean elapsed / floor = %.3f\n", sum / runs);
    sim.kill();
    sim.waitForFinished(3000);
    return 0;
}
