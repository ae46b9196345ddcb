// Saves pictures of the KX configurator's main window: the window as it starts, each page of the
// configuration view and the two other views, as they start and with every control shown
// ("-all" with the time controls of a ROr-u, "-all13" with those of the other kinds), and the
// configuration view after a read of each kind of module (the simulator's blocks, "-<module>").
// Prints what the layout check finds. Usage: kxcfg-screenshots <folder>
#include "window_views.h"

#include "kxcfg/block_codecs.h"
#include "kxcfg/device_info.h"
#include "kxcfg/text_table.h"
#include "kxcfg/tfrm_gprs1.h"
#include "sim/kx/kx_module_sim.h"
#include "sim/kx/kx_sample_blocks.h"

#include <QApplication>
#include <QDir>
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
    for (int block = 1; block <= 4; ++block)
        f.codecs().decodeBlock(block, withNumber(block, sim::sampleBlock(firmware, block)));
    f.codecs().decodeDateTime(QByteArray::fromHex("0B050315" "0E0709"));
    // The caption every tick of the session gives the clock box.
    f.setClockCaption(kxcfg::GetText(56) + QStringLiteral(" 28-12-2030 23:58:59"));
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
    }
    return problems == 0 ? 0 : 1;
}
