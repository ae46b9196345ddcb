// Saves pictures of the KX configurator's main window: the window as it starts, each page of the
// configuration view and the two other views, as they start and with every control shown
// ("-all" with the time controls of a ROr-u, "-all13" with those of the other kinds). Prints what the layout check finds. Usage: kxcfg-screenshots <folder>
#include "window_views.h"

#include "kxcfg/tfrm_gprs1.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Returns the number of problems found.
int shoot(kxcfg::TfrmGPRS1 &f, const QString &folder, const QString &suffix)
{
    int problems = 0;
    for (const kxtest::WindowView &view : kxtest::windowViews(f)) {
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
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);

    kxcfg::TfrmGPRS1 f;
    f.show();
    int problems = shoot(f, folder, QString());
    kxtest::showEveryControl(f, kxtest::TimeFamily::ROru);
    problems += shoot(f, folder, QStringLiteral("-all"));
    kxtest::showEveryControl(f, kxtest::TimeFamily::KX13);
    problems += shoot(f, folder, QStringLiteral("-all13"));
    return problems == 0 ? 0 : 1;
}
