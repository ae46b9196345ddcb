/*
 * Checks which folder the program uses as its base: the one KXSUITE_HOME names when it is set,
 * otherwise the folder of the running program.
 */
#include "platform/base_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace platform;

TEST(BaseFolder, EnvironmentOverrideWins)
{
    QTemporaryDir dir;
    const QByteArray old = qgetenv("KXSUITE_HOME");
    qputenv("KXSUITE_HOME", (dir.path() + "/sub").toLocal8Bit());
    EXPECT_EQ(baseFolder(), QDir::cleanPath(dir.path() + "/sub"));
    // QTemporaryDir makes only the parent, so sub exists because baseFolder() created it.
    EXPECT_TRUE(QDir(dir.path() + "/sub").exists());
    EXPECT_EQ(besideProgram("kxcfg.ini"), QDir::cleanPath(dir.path() + "/sub") + "/kxcfg.ini");
    qputenv("KXSUITE_HOME", old);
}

TEST(BaseFolder, WithoutOverrideIsTheProgramFolderWhenWritable)
{
    // The variable belongs to the whole process, so its value is saved before being cleared.
    const QByteArray old = qgetenv("KXSUITE_HOME");
    qunsetenv("KXSUITE_HOME");
    // The test binary's folder is writable in a build tree.
    EXPECT_EQ(baseFolder(), QDir::cleanPath(QCoreApplication::applicationDirPath()));
    qputenv("KXSUITE_HOME", old);
}
