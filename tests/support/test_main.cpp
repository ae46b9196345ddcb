// The main of every test program: a QApplication on the offscreen platform (unless one is set),
// a pinned locale, a private base folder, which keeps the toolkit's settings too, so that tests run
// the same anywhere.
#include "platform/toolkit_settings.h"
#include "platform/widgets/qt_dialogs.h"

#include <QApplication>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TZ", "Europe/Warsaw", 1);
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("KXSUITE_HOME"))
        qputenv("KXSUITE_HOME", home.path().toLocal8Bit());
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    platform::QtDialogs::installAsDefault();
    // What the toolkit's file dialogs remember (their folders and columns) stays in the run's own
    // base folder, as the programs keep it in theirs: no run finds what an earlier one left, nor
    // changes the user's.
    platform::keepToolkitSettingsBesideProgram();
    return RUN_ALL_TESTS();
}
