// Saves pictures of the KX configurator's main window: the window as it starts, each page of the
// configuration view and the two other views, as they start and with every control shown
// ("-all" with the time controls of a ROr-u, "-all13" with those of the other kinds), and the
// configuration view after a read of each kind of module (the simulator's blocks and sample
// schedule entries, "-<module>"), the template picker, and the first page of the programming
// report of each module. Prints what the layout check finds. Usage: kxcfg-screenshots <folder>
#include "schedule_samples.h"
#include "window_views.h"

#include "kxcfg/block_codecs.h"
#include "kxcfg/device_info.h"
#include "kxcfg/programming_report.h"
#include "kxcfg/report_values.h"
#include "kxcfg/template_catalogue.h"
#include "kxcfg/text_table.h"
#include "kxcfg/tfrm_gprs1.h"
#include "kxcfg/tfrm_templates.h"
#include "sim/kx/kx_module_sim.h"
#include "sim/kx/kx_sample_blocks.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPixmap>
#include <QStyleFactory>
#include <QTabWidget>
#include <QTemporaryDir>

#include <cstdio>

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

QByteArray withNumber(int block, const QByteArray &contents) { return QByteArray(1, char(block)) + contents; }

// The window after a read of that module: block 00, the blocks 01..04 the simulator holds for
// its kind, and the module's clock.
void readModule(kxcfg::TfrmGPRS1 &f, int firmware, quint32 serial)
{
    f.sessionStarting(0);
    f.codecs().resetForSession();
    f.applyDeviceInfo(kxcfg::DecodeBlock00(withNumber(0, sim::KxModuleSim::defaultBlock00(firmware, serial)),
                                           [](int n) { return kxcfg::GetText(n); }));
    kxtest::readSampleModule(f, firmware);
    f.codecs().decodeDateTime(QByteArray::fromHex("0B050315" "0E0709"));
    // The caption every tick of the session gives the clock box.
    f.setClockCaption(kxcfg::GetText(56) + QStringLiteral(" 28-12-2030 23:58:59"));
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
        kxcfg::renderReportPage(layout, pages - 1, 100).save(QDir(folder).filePath(QStringLiteral("report-%1-last.png").arg(name)));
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
        catalogue.write("[EMH]\r\n00=EMH LZQJ\r\n10=Odczyt bie\xBF\xB9""cy\r\n11=emh_biez.scp\r\n"
                        "20=Profil obci\xB9\xBF""enia\r\n22=emh_prof.scp\r\n[MRV]\r\n00=MRV ZETUG\r\n10=Rejestry\r\n11=mrv.scp\r\n");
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
        {"roru103", 103, 0},        {"roru105", 105, 100000}, {"roru305", 305, 100001},
        {"va1zo3-1000", 1000, 0}, {"va1zo3-1101", 1101, 0},  {"kxqm2100", 2100, 123456},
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
    shootPicker(f, folder);
    return problems == 0 ? 0 : 1;
}
