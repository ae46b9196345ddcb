// What the toolkit's file dialogs remember is kept in the base folder's own folder of the toolkit's
// settings, reached through the descriptor held since the start, or nowhere where a link or
// anything else stands in the way; never through a link, never in the home folder.
#include "platform/toolkit_settings.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

namespace {

class ToolkitSettings : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(work.isValid());
        ASSERT_TRUE(QDir().mkpath(base()));
        ASSERT_TRUE(QDir().mkpath(visited()));
        ASSERT_TRUE(QDir().mkpath(elsewhere()));
        qputenv("KXSUITE_HOME", QFile::encodeName(base()));
    }
    // The test program's own base folder and settings again.
    void TearDown() override
    {
        qputenv("KXSUITE_HOME", m_home);
        EXPECT_EQ(keepToolkitSettingsBesideProgram(), QString());
    }

    QString base() const { return work.filePath(QStringLiteral("base")); }
    QString folder() const { return QDir(base()).filePath(QStringLiteral("Ustawienia Qt")); }
    QString file() const { return QDir(folder()).filePath(QStringLiteral("QtProject.conf")); }
    QString visited() const { return work.filePath(QStringLiteral("odwiedzony")); }
    QString elsewhere() const { return work.filePath(QStringLiteral("gdzie indziej")); }

    // A file dialog shown in a folder: what it remembers is written as it goes.
    void useFileDialog()
    {
        QFileDialog dialog(nullptr, QStringLiteral("Wczytaj"), visited());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        dialog.setDirectory(visited());
        dialog.hide();
    }
    static QString settingsFile()
    {
        return QSettings(QSettings::UserScope, QStringLiteral("QtProject")).fileName();
    }
    static QStringList entries(const QString &path)
    {
        return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    QTemporaryDir work;

private:
    QByteArray m_home = qgetenv("KXSUITE_HOME");
};

TEST_F(ToolkitSettings, AreKeptInTheBaseFoldersOwnFolderClosedToOthers)
{
    // A folder an earlier run left open to others is closed to them.
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    EXPECT_EQ(keepToolkitSettingsBesideProgram(), QString());
    EXPECT_TRUE(settingsFile().startsWith(QStringLiteral("/proc/self/fd/"))) << settingsFile().toStdString();
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    useFileDialog();
    QFile conf(file());
    ASSERT_TRUE(conf.open(QIODevice::ReadOnly)) << file().toStdString();
    const QByteArray kept = conf.readAll();
    EXPECT_TRUE(kept.contains("[FileDialog]")) << kept.toStdString();
    EXPECT_TRUE(kept.contains(QUrl::fromLocalFile(visited()).toEncoded())) << kept.toStdString();
    EXPECT_EQ(entries(folder()), QStringList{QStringLiteral("QtProject.conf")});
}

// The folder's name swapped for a link once the program runs: the toolkit still writes into the
// folder it was given, and nothing goes where the link leads.
TEST_F(ToolkitSettings, TheFoldersNameSwappedLaterLeadsNowhereElse)
{
    EXPECT_EQ(keepToolkitSettingsBesideProgram(), QString());
    const QString moved = QDir(base()).filePath(QStringLiteral("przeniesiony"));
    ASSERT_TRUE(QDir().rename(folder(), moved));
    ASSERT_TRUE(QFile::link(elsewhere(), folder()));
    useFileDialog();
    EXPECT_TRUE(entries(elsewhere()).isEmpty()) << entries(elsewhere()).join(u' ').toStdString();
    EXPECT_TRUE(QFileInfo(QDir(moved).filePath(QStringLiteral("QtProject.conf"))).isFile());
}

// A link or anything else in the place of the folder, of the file or of its lock file: named and
// left as it is, and the toolkit's settings are kept nowhere; nothing is written where a link leads.
TEST_F(ToolkitSettings, ALinkOrAnotherNodeInThePlaceOfTheirFilesKeepsThemNowhere)
{
    const QString target = QDir(elsewhere()).filePath(QStringLiteral("cel.conf"));
    const QString lock = QDir(folder()).filePath(QStringLiteral("QtProject.conf.lock"));
    const struct
    {
        const char *name;
        std::function<void()> put;
        QString named;
        bool inFolder;
    } cases[] = {
        {"a link for the file", [&] { QFile::link(target, file()); }, file(), true},
        {"a link for the lock file", [&] { QFile::link(target, lock); }, lock, true},
        {"a FIFO for the file", [&] { ::mkfifo(QFile::encodeName(file()).constData(), 0600); }, file(), true},
        {"a link for the folder", [&] { QFile::link(elsewhere(), folder()); }, folder(), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        QFile::remove(folder());
        {
            QFile put(target);
            ASSERT_TRUE(put.open(QIODevice::WriteOnly));
            put.write("[Inny]\nklucz=1\n");
        }
        if (c.inFolder) {
            ASSERT_TRUE(QDir().mkpath(folder()));
        }
        c.put();
        const QString looked = c.inFolder ? folder() : base();
        const QStringList before = entries(looked);
        const QString why = keepToolkitSettingsBesideProgram();
        EXPECT_TRUE(why.startsWith(QStringLiteral("„%1”: ").arg(c.named))) << why.toStdString();
        EXPECT_TRUE(why.endsWith(QStringLiteral("pozostawiono go bez zmian."))) << why.toStdString();
        EXPECT_TRUE(settingsFile().startsWith(QStringLiteral("/dev/null/"))) << settingsFile().toStdString();

        useFileDialog();
        QFile kept(target);
        ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
        EXPECT_EQ(kept.readAll(), QByteArray("[Inny]\nklucz=1\n"));
        EXPECT_EQ(entries(elsewhere()), QStringList{QStringLiteral("cel.conf")});
        EXPECT_EQ(entries(looked), before);
    }
}

} // namespace
