// Saves pictures of the KX configurator's main window: the window as it starts, each page of the
// configuration view and the two other views, as they start and with every control shown
// ("-all" with the time controls of a ROr-u, "-all13" with those of the other kinds), the
// configuration view after a read of each kind of module (the simulator's blocks and sample
// schedule entries, "-<module>"), the first page of the programming report of each module, the
// template picker, and the diagnostics view after the base stations were read from the simulated
// module ("gbDiagnostic-<kind>"). Prints what the layout check finds.
// Usage: kxcfg-screenshots <folder>
#include "tests/kxcfg/support/schedule_samples.h"
#include "tests/kxcfg/support/window_views.h"

#include "kxcfg/blocks/device_info.h"
#include "kxcfg/blocks/template_catalogue.h"
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/report/programming_report.h"
#include "kxcfg/report/report_values.h"
#include "kxcfg/ui/block_codecs.h"
#include "kxcfg/ui/diagnostics.h"
#include "kxcfg/ui/meter_readouts.h"
#include "kxcfg/ui/tfrm_gprs1.h"
#include "kxcfg/ui/tfrm_templates.h"
#include "kxcfg/widgets/tech_horiz_meter.h"
#include "meter/lzqj.h"
#include "platform/dialogs.h"
#include "platform/port.h"
#include "platform/time_source.h"
#include "platform/widgets/radio_group.h"
#include "sim/common/sim_link.h"
#include "sim/kx/kx_module_sim.h"
#include "sim/kx/kx_sample_blocks.h"
#include "sim/kx/meter_port_link.h"
#include "sim/meter/meter_sim.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>

#include <atomic>
#include <cstdio>
#include <memory>

namespace {

// Returns the number of problems found.
int shoot(kxcfg::TfrmGPRS1 &f, const QList<kxtest::WindowView> &views, const QString &folder,
          const QString &suffix)
{
    int problems = 0;
    for (const kxtest::WindowView &view : views) {
        view.select(f);
        QApplication::processEvents();
        const QString path = QDir(folder).filePath(view.name + suffix + QStringLiteral(".png"));
        if (!f.grab().save(path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            continue;
        }
        std::printf("%s\n", qPrintable(path));
        for (const QString &p : kxtest::layoutProblems(f)) {
            std::printf("  %s\n", qPrintable(p));
            ++problems;
        }
    }
    return problems;
}

QByteArray withNumber(int block, const QByteArray &contents)
{
    return QByteArray(1, char(block)) + contents;
}

// The window after a read of that module: block 00, the blocks 01..04 the simulator holds for
// its kind, and the module's clock.
void readModule(kxcfg::TfrmGPRS1 &f, int firmware, quint32 serial)
{
    f.sessionStarting(kxcfg::LinkInterface::OptoUsb);
    f.codecs().resetForSession();
    f.applyDeviceInfo(kxcfg::DecodeBlock00(withNumber(0, sim::KxModuleSim::defaultBlock00(firmware, serial)),
                                           [](int n) { return kxcfg::GetText(n); }));
    kxtest::readSampleModule(f, firmware);
    f.codecs().decodeDateTime(QByteArray::fromHex("0B050315"
                                                  "0E0709"));
    // The caption every tick of the session gives the clock box.
    f.setClockCaption(kxcfg::GetText(56) + QStringLiteral(" 28-12-2030 23:58:59"));
}

// A gauge whose title line runs past its right edge.
QStringList gaugeProblems(const kxcfg::TfrmGPRS1 &f)
{
    QStringList out;
    for (const kxcfg::TTechHorizMeter *g : f.findChildren<kxcfg::TTechHorizMeter *>()) {
        if (!g->isVisible())
            continue;
        for (const kxcfg::GaugeDrawing::Text &t : g->drawing().texts) {
            const int right =
                t.at.x() + QFontMetrics(g->textFont(t.pointSize, t.bold)).horizontalAdvance(t.text);
            if (t.at.x() < 0 || right > g->width())
                out << QStringLiteral("gauge text cut: %1 \"%2\"").arg(g->objectName(), t.text);
        }
    }
    return out;
}

// Answers every echo at once, in a time that grows with each echo.
class SteadyProbe : public kxcfg::EchoProbe
{
public:
    kxcfg::EchoReply echo(const QString &, int, int, const std::atomic_bool &) override
    {
        kxcfg::EchoReply r;
        r.status = kxcfg::EchoReply::Status::Received;
        r.rttMs = 180 + 37 * m_count++;
        r.bytesReceived = 64;
        r.fromAddress = QStringLiteral("10.0.0.1");
        return r;
    }

private:
    std::atomic_int m_count{0};
};

// The diagnostics view of a session with the simulated module, in virtual time, after the base
// stations were asked for a few times, or the signal monitored (on GPRS with the ping check).
int shootDiagnostics(const QString &folder)
{
    struct Kind
    {
        const char *name;
        int firmware;
        int interface;
        QByteArray cells; // empty: the simulator's GSM cells
        bool signal;      // the signal monitored instead of the base stations
    };
    const Kind kinds[] = {
        {"gsm", 105, 0, {}, false},
        {"gsm305", 305, 0, {}, false},
        {"umts-gprs", 105, 2,
         QByteArray::fromHex("0F"
                             "281E"
                             "0012D687"
                             "1F40"
                             "FFFF"
                             "3C31"
                             "0000"
                             "1E14"
                             "5028"
                             "6432"),
         false},
        {"signal-gprs", 2100, 2, {}, true},
    };
    int problems = 0;
    for (const Kind &k : kinds) {
        platform::VirtualTime vt;
        kxcfg::TfrmGPRS1 f;
        f.show();
        auto *port = new platform::FakePort;
        f.setPort(port);
        sim::FakePortLink link(port);
        sim::KxModuleSim module(&link);
        module.setFirmware(k.firmware, 100001);
        module.signalQuality = 18;
        module.baseStations = k.cells;
        f.cbCOM->setEditText(QStringLiteral("/dev/ttyUSB0"));
        f.edIP->setText(QStringLiteral("10.0.0.1"));
        f.rgInterface->setItemIndex(k.interface);
        f.rgMode->setItemIndex(1);
        f.btnStart->click();
        vt.runUntil([&] { return !f.gbDiagnostic->isHidden() && f.session().isIdle(); }, 30000);
        f.diagnostics().ping().setProbe(std::make_shared<SteadyProbe>());
        if (k.signal) {
            f.btnGetSignal->click();
        } else {
            if (k.interface == 2)
                f.diagnostics().ping().start(f.edIP->text());
            f.btnCells->setVisible(true);
            f.btnCells->click();
        }
        // Five seconds, the echo threads finishing on the way.
        for (int ms = 0; ms < 5000; ms += 50) {
            while (f.diagnostics().ping().threadsInFlight() > 0)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            QApplication::processEvents();
            vt.advance(50);
        }
        f.diagnostics().ping().stop();
        QApplication::processEvents();
        const QString path =
            QDir(folder).filePath(QStringLiteral("gbDiagnostic-%1.png").arg(QLatin1String(k.name)));
        if (!f.grab().save(path))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::printf("%s\n", qPrintable(path));
        for (const QString &p : kxtest::layoutProblems(f) + gaugeProblems(f)) {
            std::printf("  %s\n", qPrintable(p));
            ++problems;
        }
        f.btnEnd->click();
        vt.advance(2000);
        while (f.diagnostics().ping().threadsInFlight() > 0)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return problems;
}

// The meter check while the meter signs on (its message printed), and the test readout view
// after a readout of the simulated meter, in virtual time.
int shootMeterReadouts(const QString &folder)
{
    int problems = 0;
    auto save = [&](kxcfg::TfrmGPRS1 &f, const char *name) {
        QApplication::processEvents();
        const QString path = QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png"));
        if (!f.grab().save(path))
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
        std::printf("%s\n", qPrintable(path));
        for (const QString &p : kxtest::layoutProblems(f)) {
            std::printf("  %s\n", qPrintable(p));
            ++problems;
        }
    };
    platform::DialogRecorder dialogs;
    platform::setDialogs(&dialogs);
    {
        platform::VirtualTime vt;
        auto window = std::make_unique<kxcfg::TfrmGPRS1>();
        kxcfg::TfrmGPRS1 &f = *window;
        f.show();
        auto *port = new platform::FakePort;
        f.setPort(port);
        sim::FakePortLink link(port);
        sim::KxModuleSim module(&link);
        module.setFirmware(105, 100001);
        sim::MeterPortLink meterLink(&module);
        sim::MeterSim meter(&meterLink);
        meter.setIdentification("LGZ5ZMD4104100.B23");
        meter.setAddress("12345678");
        meter.setRegister("D110", "12345678901");
        f.cbCOM->setEditText(QStringLiteral("/dev/ttyUSB0"));
        f.rgInterface->setItemIndex(0);
        f.rgMode->setItemIndex(1);
        f.btnStart->click();
        vt.runUntil([&] { return !f.gbDiagnostic->isHidden() && f.session().isIdle(); }, 30000);
        f.edMeterNo->setText(QStringLiteral("12345678"));
        f.btnCheckMeter->click();
        vt.runUntil([&] { return f.meters().IsConnecting; }, 10000);
        vt.advance(300);
        save(f, "gbDiagnostic-meter-check");
        vt.runUntil([&] { return !f.meters().IsConnecting && !dialogs.texts().isEmpty(); }, 60000);
        for (const QString &t : dialogs.texts())
            std::printf("  message: %s\n", qPrintable(t));
        vt.advance(2000);
        window.reset(); // before the simulators behind its port
    }
    {
        platform::VirtualTime vt;
        auto window = std::make_unique<kxcfg::TfrmGPRS1>();
        kxcfg::TfrmGPRS1 &f = *window;
        f.show();
        auto *tcp = new platform::FakePort(&f, platform::Port::Kind::Tcp);
        f.meters().GPRSRead->setSocketPort(tcp);
        sim::FakePortLink link(tcp);
        sim::MeterSim meter(&link);
        meter.setReadout(
            "0.0.0(123 4567890)\r\n0.9.1(12:34:56)\r\n0.9.2(30-01-02)\r\n1.8.0(000123.456*kWh)\r\n"
            "1.8.1(000100.000*kWh)\r\n1.8.2(000023.456*kWh)\r\n2.8.0(000001.200*kWh)\r\n");
        f.rgInterface->setItemIndex(2);
        f.rgMode->setItemIndex(4);
        f.edIPRemote->setText(QStringLiteral("10.0.0.1"));
        f.edRemoteMeterNumber->setText(QStringLiteral("123 4567890"));
        f.cbRemoteProducer->setCurrentIndex(0);
        f.btnReadRemote->click();
        vt.runUntil([&] { return !f.btnReadRemote->isHidden(); }, 120000);
        save(f, "gbGPRSTestReadout-readout");
        window.reset();
    }
    platform::setDialogs(nullptr);
    return problems;
}

// The first page of the report a write of the module read would make.
void shootReport(kxcfg::TfrmGPRS1 &f, const QString &folder, const QString &name)
{
    for (const int block : f.codecs().blocksToWrite())
        f.codecs().encodeBlock(block);
    f.codecs().encodeDateTime();
    // What the session notes from block 00, and the device number a write asks for.
    for (auto it = f.device().params.cbegin(); it != f.device().params.cend(); ++it)
        f.Params().set(it.key(), it.value());
    f.Params().set(318, QStringLiteral("123456"));
    const kxcfg::ReportLayout layout = kxcfg::reportLayout(kxcfg::reportTemplateName(f.device()), f.Params());
    const QString path = QDir(folder).filePath(QStringLiteral("report-%1.png").arg(name));
    const int pages = kxcfg::reportPageCount(layout);
    if (kxcfg::renderReportPage(layout, 0, 100).save(path))
        std::printf("%s (%d pages)\n", qPrintable(path), pages);
    // The last page too, where a long report ends.
    if (pages > 1)
        kxcfg::renderReportPage(layout, pages - 1, 100)
            .save(QDir(folder).filePath(QStringLiteral("report-%1-last.png").arg(name)));
    QFile pdf(QDir(folder).filePath(QStringLiteral("report-%1.pdf").arg(name)));
    if (pdf.open(QIODevice::WriteOnly))
        pdf.write(kxcfg::renderReportPdf(layout));
}

// The template picker over a small catalogue, a readout with days of profile chosen.
void shootPicker(kxcfg::TfrmGPRS1 &f, const QString &folder)
{
    QDir().mkpath(kxcfg::templateFolder());
    QFile catalogue(kxcfg::templateCataloguePath());
    if (catalogue.open(QIODevice::WriteOnly))
        catalogue.write("[EMH]\r\n00=EMH LZQJ\r\n10=Odczyt bie\xBF\xB9"
                        "cy\r\n11=emh_biez.scp\r\n"
                        "20=Profil obci\xB9\xBF"
                        "enia\r\n22=emh_prof.scp\r\n[MRV]\r\n00=MRV ZETUG\r\n10=Rejestry\r\n11=mrv.scp\r\n");
    catalogue.close();
    kxcfg::TfrmTemplates *d = f.frmTemplates;
    d->sndx = 1;
    d->FormShow();
    d->cbMeters->setCurrentIndex(0);
    d->cbReadouts->setCurrentIndex(1);
    d->show();
    QApplication::processEvents();
    const QString path = QDir(folder).filePath(QStringLiteral("templates.png"));
    if (d->grab().save(path))
        std::printf("%s\n", qPrintable(path));
    d->hide();
}

} // namespace

int main(int argc, char **argv)
{
    QTemporaryDir home;
    qputenv("KXSUITE_HOME", home.path().toLocal8Bit());
    QCoreApplication::setApplicationName(QStringLiteral("TfrmGPRS1"));
    QApplication app(argc, argv);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    QDir().mkpath(folder);

    int problems = 0;
    {
        kxcfg::TfrmGPRS1 f;
        f.show();
        const QList<kxtest::WindowView> views = kxtest::windowViews(f);
        problems += shoot(f, views, folder, QString());
        kxtest::showEveryControl(f, kxtest::TimeFamily::ROru);
        problems += shoot(f, views, folder, QStringLiteral("-all"));
        kxtest::showEveryControl(f, kxtest::TimeFamily::KX13);
        problems += shoot(f, views, folder, QStringLiteral("-all13"));
    }

    const struct
    {
        const char *name;
        int firmware;
        quint32 serial;
    } modules[] = {
        {"roru103", 103, 0},      {"roru105", 105, 100000}, {"roru305", 305, 100001},
        {"va1zo3-1000", 1000, 0}, {"va1zo3-1101", 1101, 0}, {"kxqm2100", 2100, 123456},
    };
    kxcfg::TfrmGPRS1 f;
    f.show();
    for (const auto &m : modules) {
        readModule(f, m.firmware, m.serial);
        // The pages the module leaves in view.
        QList<kxtest::WindowView> pages;
        for (const kxtest::WindowView &view : kxtest::windowViews(f)) {
            const int tab = f.PCTRL->indexOf(f.findChild<QWidget *>(view.name));
            if (tab >= 0 && f.PCTRL->isTabVisible(tab))
                pages.append(view);
        }
        problems += shoot(f, pages, folder, QLatin1Char('-') + QLatin1String(m.name));
        shootReport(f, folder, QLatin1String(m.name));
    }
    problems += shootDiagnostics(folder);
    problems += shootMeterReadouts(folder);
    shootPicker(f, folder);
    return problems == 0 ? 0 : 1;
}
