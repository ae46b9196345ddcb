// Reads a GSM module's configuration and its event log from the simulated module over loopback
// TCP, the module's answers paced at 115200 baud, with real timers: once through the exchange
// alone and once through the main window (the form shown, the event-log viewer filling). Prints
// the time each read took divided by its floor.
//
// The floor of a read counts exactly:
//  - the waits the exchange must make: 1000 ms after the link comes up before the first request
//    and 1000 ms between the closing of the link and the outcome;
//  - the wire time, at the line speed and 10 bits a byte (start, 8 data, stop), of every byte
//    the module sends (its answer frames, flags and escapes included), counted as it sends them.
// The module takes the requests unpaced, so their wire time is in neither the time measured
// nor the floor (which makes the ratio slightly worse than on a line); the TCP connection is
// made on the loopback interface and counts nowhere. The simulated module runs on a thread of its
// own, as a module is a device of its own: what the window does between answers does not hold
// up the module's line. A read is timed from its command to the
// outcome being told. Arguments: runs (3), event-log entries (3000), line speed (115200); with
// GSM_BENCH_GAPS set it also prints the mean time from an answer's last byte to the next request.
#include "gsmcfg/protocol/gsm_exchange.h"
#include "gsmcfg/ui/main_form.h"
#include "gsmcfg/ui/parameter_pages.h"
#include "gsmcfg/ui/spin_edit.h"
#include "platform/dialogs.h"
#include "sim/common/sim_link.h"
#include "sim/gsm/gsm_module_sim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

namespace {

int Baud = 115200; // the line speed; a third argument sets another
constexpr double WaitsMs = 1000 + 1000;

// The module's end of the loopback link, counting what it puts on the line.
class CountingLink : public sim::TcpServerLink
{
public:
    using sim::TcpServerLink::TcpServerLink;
    std::atomic<qint64> bytesSent = 0;
    double lastWrite = 0, gapSum = 0; // on the module's thread
    int gaps = 0;
    // From a request's arrival to the answer's last byte, beyond the answer's wire time.
    double requestAt = 0, lateSum = 0;
    qint64 answerBytes = 0;

protected:
    void writeNow(const QByteArray &bytes) override
    {
        lastWrite = sim::lineClockMs();
        bytesSent += bytes.size();
        answerBytes += bytes.size();
        sim::TcpServerLink::writeNow(bytes);
    }
};

struct Run
{
    double ms = 0;
    double floorMs = 0;
};

// Runs one read, started by start(), until done fires; the floor from the bytes the module sent.
bool timeRead(CountingLink &link, const std::function<void()> &start, QObject *sender, const char *doneSignal,
              Run *run)
{
    QEventLoop loop;
    QObject::connect(sender, doneSignal, &loop, SLOT(quit()));
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, [&loop]() { loop.exit(1); });
    guard.start(120000);
    link.bytesSent = 0;
    link.gapSum = link.lateSum = 0; // the module's thread is idle between reads
    link.gaps = 0;
    link.lastWrite = 0;
    QElapsedTimer t;
    t.start();
    start();
    if (loop.exec() != 0)
        return false;
    run->ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    run->floorMs = WaitsMs + static_cast<double>(link.bytesSent.load()) * 10.0 * 1000.0 / Baud;
    return true;
}

void report(const char *what, const QList<Run> &runs)
{
    double sum = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        const double ratio = runs[i].ms / runs[i].floorMs;
        sum += ratio;
        std::printf("  %s run %lld: %.0f ms, floor %.0f ms, elapsed / floor = %.3f\n", what,
                    static_cast<long long>(i + 1), runs[i].ms, runs[i].floorMs, ratio);
    }
    std::printf("  %s mean elapsed / floor = %.3f\n", what, sum / static_cast<double>(runs.size()));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("KXSUITE_HOME", home.path().toLocal8Bit()); // the window's settings file goes there
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int events = argc > 2 ? std::max(5, atoi(argv[2])) : 3000;
    if (argc > 3)
        Baud = std::max(300, atoi(argv[3]));

    platform::DialogRecorder quiet; // no message boxes in a benchmark
    // The module and its end of the link live on the module's thread.
    QThread moduleThread;
    moduleThread.start();
    QObject moduleSide;
    moduleSide.moveToThread(&moduleThread);
    std::unique_ptr<sim::GsmModuleSim> module;
    std::unique_ptr<CountingLink> links;
    QString error;
    QMetaObject::invokeMethod(
        &moduleSide,
        [&]() {
            module = std::make_unique<sim::GsmModuleSim>(sim::GsmModuleSim::Family::XJ, 103);
            module->setRequireLogin(true);
            module->setLogEntries(events);
            links = std::make_unique<CountingLink>();
            CountingLink &link = *links;
            if (!link.listen(QStringLiteral("127.0.0.1:0"), &error))
                return;
            link.setBaud(Baud);
            module->attach(&link);
            QObject::connect(&link, &sim::SimLink::received, [&link]() {
                const double now = sim::lineClockMs();
                if (link.lastWrite > 0 && now - link.lastWrite < 50) {
                    link.gapSum += now - link.lastWrite;
                    link.lateSum += link.lastWrite - link.requestAt -
                                    static_cast<double>(link.answerBytes) * 10000.0 / Baud;
                    ++link.gaps;
                }
                link.requestAt = now;
                link.answerBytes = 0;
            });
        },
        Qt::BlockingQueuedConnection);
    const auto stopModule = [&]() {
        QMetaObject::invokeMethod(
            &moduleSide,
            [&]() {
                module.reset();
                links.reset();
            },
            Qt::BlockingQueuedConnection);
        moduleThread.quit();
        moduleThread.wait();
    };
    if (!error.isEmpty()) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(error));
        stopModule();
        return 1;
    }
    CountingLink &link = *links;

    gsm::GsmConnection gprs{true, {}, QStringLiteral("127.0.0.1"), link.serverPort(), {}};
    gsm::GsmExchange exchange(gsm::Build::XJ);
    exchange.configToForm = [](QString *) { return true; };

    gsm::TfrmQV1JQ3GSM form;
    form.show();
    form.findChild<QRadioButton *>(QStringLiteral("rbGPRS"))->click();
    form.findChild<QLineEdit *>(QStringLiteral("edModuleIP"))->setText(QStringLiteral("127.0.0.1"));
    form.findChild<QSpinBox *>(QStringLiteral("seModuleTCPPort"))->setValue(link.serverPort());
    form.pages().seHowManyEvents->setValue(events);

    const auto bench = [&](const char *title, const std::function<void()> &alone,
                           const std::function<void()> &window) {
        std::printf("%s over loopback TCP, answers paced at %d baud\n", title, Baud);
        QList<Run> a, w;
        for (int i = 0; i < runs; ++i) {
            Run r;
            if (!timeRead(link, alone, &exchange, SIGNAL(finished()), &r))
                return false;
            a.append(r);
            if (!timeRead(link, window, &form.exchange(), SIGNAL(finished()), &r))
                return false;
            w.append(r);
        }
        report("exchange", a);
        report("window  ", w);
        return true;
    };

    bool ok = bench(
        "GSM configuration read (log-in and 16 blocks)", [&]() { exchange.readDevice(gprs); },
        [&]() { form.btnReadDeviceClick(); });
    const QString logTitle = QStringLiteral("GSM event-log read (%1 entries)").arg(events);
    ok = ok && bench(
                   qPrintable(logTitle), [&]() { exchange.readLog(gprs, events); },
                   [&]() { form.btnReadLogClick(); });
    const double meanGap = link.gapSum / std::max(1, link.gaps); // the module's thread is idle now
    const double meanLate = link.lateSum / std::max(1, link.gaps);
    stopModule();
    if (!ok) {
        std::fprintf(stderr, "a read did not complete\n");
        return 1;
    }
    if (qEnvironmentVariableIsSet("GSM_BENCH_GAPS"))
        std::printf("mean gap from an answer's last byte to the next request: %.3f ms\n", meanGap);
    if (qEnvironmentVariableIsSet("GSM_BENCH_GAPS"))
        std::printf(
            "mean time from a request to its answer's last byte beyond the answer's wire time: %.3f ms\n",
            meanLate);
    const QStringList said = quiet.texts();
    const qsizetype failed = std::count_if(said.begin(), said.end(), [](const QString &t) {
        return !t.contains(QStringLiteral("powodzeniem"));
    });
    if (failed > 0) {
        std::fprintf(stderr, "%lld reads did not succeed: %s\n", static_cast<long long>(failed),
                     qPrintable(said.join(u'|')));
        return 1;
    }
    return 0;
}
