// The store of kept values as each configurator makes it (the KX folder with its text files, the
// GSM folder of either program), with the folder's name swapped for a link to another folder at
// every step of a change, as another process that exchanges the two names in a loop may do: the
// other folder is never written into nor changed, and the store tells the change that did not go
// where the folder's name now leads.
#include "gsmcfg/protocol/kept_write.h"
#include "kxcfg/blocks/unfinished_write_file.h"
#include "platform/kept_store.h"
#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using platform::KeptStore;
using platform::quotedPath;

namespace {

using Step = KeptStore::Step;

// A configurator's store, the file of one module in it and the bytes it keeps there.
struct Configuration
{
    const char *name;
    std::function<KeptStore()> make;
    std::function<QString()> file;
    std::function<QByteArray()> bytes;
};

gsm::GsmRecords gsmModule(int fw)
{
    gsm::GsmRecords r;
    r.FGSMVersion.Major = static_cast<quint8>(fw / 100);
    r.FGSMVersion.Minor = static_cast<quint8>(fw % 100);
    gsm::setFieldText(r.FGSMVersion.ModuleName, QStringLiteral("JQ-3/GSM"));
    gsm::setFieldText(r.FGSMSerial.SerialNo, QStringLiteral("26031601"));
    gsm::setFieldText(r.FGSMAPN.APNPass, QStringLiteral("tajne"));
    return r;
}

Configuration gsmConfiguration(const char *name, gsm::Build build, int fw)
{
    return {name, [build] { return gsm::keptWriteStore(build); },
            [build, fw] { return gsm::keptWritePath(build, gsmModule(fw).FGSMSerial); },
            [build, fw] {
                return gsm::encodeKeptWrite(gsm::KeptWrite{gsmModule(fw), fw}, build);
            }};
}

const Configuration configurations[] = {
    {"KXCFG",
     [] {
         return KeptStore(kxcfg::unfinishedWriteFolder(), {kxcfg::MaxUnfinishedWriteFileSize, true},
                          [](const QString &) {});
     },
     [] { return kxcfg::unfinishedWriteFileName(kxcfg::DeviceKind::KXqm, 123456); },
     [] {
         kxcfg::UnfinishedWriteRecord record;
         record.firmware = 2100;
         record.moduleNumber = 123456;
         return kxcfg::composeUnfinishedWrite(record);
     }},
    gsmConfiguration("XJGSMCFG", gsm::Build::XJ, 103),
    gsmConfiguration("KX1KX3CFG", gsm::Build::KX, 1200),
};

enum class Change { Keep, Remove, MoveAside, Read };

struct Case
{
    Step step;     // when the folder's name is swapped
    Change change; // what the store is doing then
    bool fresh;    // the folder is made by that change
};

const Case cases[] = {
    {Step::FolderOpened, Change::Keep, false}, // before the folder open to others is closed
    {Step::FolderOpened, Change::Keep, true},          {Step::BeforeTemporary, Change::Keep, false},
    {Step::BeforeRename, Change::Keep, false},         {Step::FolderOpened, Change::Remove, false},
    {Step::BeforeRemove, Change::Remove, false},       {Step::FolderOpened, Change::MoveAside, false},
    {Step::BeforeMoveAside, Change::MoveAside, false}, {Step::FolderOpened, Change::Read, false},
};

const char *stepName(Step step)
{
    switch (step) {
    case Step::FolderOpened: return "folder opened";
    case Step::BeforeTemporary: return "before the temporary file";
    case Step::BeforeRename: return "before the rename";
    case Step::BeforeRemove: return "before the removal";
    case Step::BeforeMoveAside: return "before the move aside";
    case Step::FolderMade: return "the folder made";
    case Step::FolderNotOpened: return "the folder not opened";
    case Step::FolderLooked: return "a link seen in its place";
    }
    return "";
}

const char *changeName(Change change)
{
    switch (change) {
    case Change::Keep: return "keep";
    case Change::Remove: return "remove";
    case Change::MoveAside: return "move aside";
    case Change::Read: return "read";
    }
    return "";
}

int modeOf(const QString &path)
{
    struct stat st
    {
    };
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void put(const QString &path, const QByteArray &bytes, int mode)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);
}

// Exchanges two names in one step, as renameat2(RENAME_EXCHANGE) does for another process.
void exchange(const QString &a, const QString &b)
{
    ASSERT_EQ(::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD,
                          QFile::encodeName(b).constData(), RENAME_EXCHANGE),
              0);
}

TEST(KeptStoreSwap, AFolderSwappedForALinkAtAnyStepLeavesTheOtherFolderUntouched)
{
    for (const Configuration &configuration : configurations) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(configuration.name) + ", " + changeName(c.change) + ", " +
                         stepName(c.step) + (c.fresh ? ", a new folder" : ""));
            KeptStore store = configuration.make();
            const QString folder = store.folder();
            const QString path = configuration.file();
            const QString name = QFileInfo(path).fileName();
            ASSERT_EQ(QFileInfo(path).absolutePath(), folder);
            const QByteArray bytes = configuration.bytes();
            QDir(folder).removeRecursively();

            // Another process's folder, open to everyone, with a file of the module's name in it.
            QTemporaryDir other;
            ASSERT_EQ(::chmod(QFile::encodeName(other.path()).constData(), 0755), 0);
            put(QDir(other.path()).filePath(name), "cudze", 0644);
            // The link it swaps for the folder.
            const QString link = folder + QStringLiteral(".link");
            QFile::remove(link);
            ASSERT_TRUE(QFile::link(other.path(), link));

            // The folder as an earlier version left it: open to others, the module's file too.
            if (!c.fresh) {
                ASSERT_TRUE(QDir().mkpath(folder));
                ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
                put(path, c.change == Change::Keep ? QByteArray("stare") : bytes, 0644);
            }
            int swaps = 0;
            store.setStepCall([&](Step step) {
                if (step == c.step && swaps++ == 0)
                    exchange(folder, link);
            });

            QString why;
            switch (c.change) {
            case Change::Keep:
                EXPECT_FALSE(store.keep(path, bytes, QStringLiteral("(KXqm, numer 123456)"), &why));
                EXPECT_EQ(
                    why,
                    QStringLiteral(
                        "%1: to jest dowiązanie symboliczne do %2, nie folder; pozostawiono go bez zmian.")
                        .arg(quotedPath(folder), quotedPath(other.path())));
                // Nothing kept is left in the folder the name led away from either.
                EXPECT_TRUE(entriesOf(link).isEmpty()) << entriesOf(link).join(u' ').toStdString();
                break;
            case Change::Remove:
                EXPECT_TRUE(store.remove(path));
                EXPECT_TRUE(entriesOf(link).isEmpty());
                break;
            case Change::MoveAside:
                EXPECT_FALSE(store.refuse(path, QStringLiteral("plik jest uszkodzony")).isEmpty());
                EXPECT_EQ(entriesOf(link), QStringList{name + QStringLiteral(".uszkodzony")});
                EXPECT_EQ(modeOf(QDir(link).filePath(name + QStringLiteral(".uszkodzony"))), 0600);
                break;
            case Change::Read:
                EXPECT_EQ(store.read(path, &why), bytes);
                EXPECT_EQ(modeOf(QDir(link).filePath(name)), 0600);
                break;
            }
            EXPECT_EQ(swaps, 1);
            // The folder held is the one closed to its owner.
            EXPECT_EQ(modeOf(link), 0700);
            EXPECT_TRUE(QFileInfo(folder).isSymLink());
            EXPECT_EQ(entriesOf(other.path()), QStringList{name});
            EXPECT_EQ(bytesOf(QDir(other.path()).filePath(name)), QByteArray("cudze"));
            EXPECT_EQ(modeOf(QDir(other.path()).filePath(name)), 0644);
            EXPECT_EQ(modeOf(other.path()), 0755);

            QFile::remove(folder);
            QDir(link).removeRecursively();
        }
    }
}

// The folder's name changes again while the store looks at what stands there, as a process that
// swaps it in a loop may do: what a box would say is what the store saw, or that the folder changed
// while it was used; never a missing file, a link to an empty name or the folder as a link to itself.
TEST(KeptStoreSwap, AFolderThatChangesWhileLookedAtIsSaidAsSeen)
{
    enum class Start { Missing, Link };
    enum class Then { GoesAway, FolderBack };
    struct Race
    {
        const char *name;
        Start start;
        Step step;
        Then then;
    };
    const Race races[] = {
        {"made, then gone before it is opened", Start::Missing, Step::FolderMade, Then::GoesAway},
        {"a link when opened, a folder when looked at", Start::Link, Step::FolderNotOpened, Then::FolderBack},
        {"a link when looked at, a folder when read", Start::Link, Step::FolderLooked, Then::FolderBack},
        {"a link when looked at, nothing when read", Start::Link, Step::FolderLooked, Then::GoesAway},
    };
    for (const Configuration &configuration : configurations) {
        for (const Race &race : races) {
            SCOPED_TRACE(std::string(configuration.name) + ", " + race.name);
            KeptStore store = configuration.make();
            const QString folder = store.folder();
            const QString path = configuration.file();
            QDir(folder).removeRecursively();
            QFile::remove(folder);
            QTemporaryDir other;
            const QString aside = folder + QStringLiteral(".aside");
            const QString gone = folder + QStringLiteral(".gone");
            for (const QString &name : {aside, gone}) {
                QDir(name).removeRecursively();
                QFile::remove(name);
            }
            if (race.start == Start::Link) {
                ASSERT_TRUE(QDir().mkpath(aside)); // the folder, swapped for a link to another one
                ASSERT_EQ(::chmod(QFile::encodeName(aside).constData(), 0700), 0);
                ASSERT_TRUE(QFile::link(other.path(), folder));
            }
            int swaps = 0;
            store.setStepCall([&](Step step) {
                if (step != race.step || swaps++ != 0)
                    return;
                if (race.then == Then::GoesAway)
                    ASSERT_EQ(
                        ::rename(QFile::encodeName(folder).constData(), QFile::encodeName(gone).constData()),
                        0);
                else
                    exchange(folder, aside);
            });

            QString why;
            EXPECT_FALSE(
                store.keep(path, configuration.bytes(), QStringLiteral("(KXqm, numer 123456)"), &why));
            EXPECT_EQ(swaps, 1);
            EXPECT_TRUE(why.startsWith(
                QStringLiteral("%1: folder zmienił się, gdy program go używał").arg(quotedPath(folder))))
                << why.toStdString();
            for (const QString &madeUp :
                 {QStringLiteral("nie istnieje"), QStringLiteral("„”"),
                  QStringLiteral("do %1").arg(quotedPath(folder)), QStringLiteral("błąd systemu")})
                EXPECT_FALSE(why.contains(madeUp)) << why.toStdString();
            // Nothing was kept anywhere.
            for (const QString &name : {other.path(), aside, gone})
                EXPECT_TRUE(entriesOf(name).isEmpty()) << name.toStdString();

            for (const QString &name : {folder, aside, gone}) {
                QFile::remove(name);
                QDir(name).removeRecursively();
            }
        }
    }
}

// What the look at start says of the folder is what it saw, and what the store says it said: the
// program counts as told only what a box shows.
TEST(KeptStoreSwap, TheLookAtStartTellsWhatItSaw)
{
    for (const Configuration &configuration : configurations) {
        SCOPED_TRACE(configuration.name);
        KeptStore store = configuration.make();
        const QString folder = store.folder();
        QDir(folder).removeRecursively();
        QFile::remove(folder);
        QTemporaryDir other;
        const auto ours = [](const QString &) { return true; };
        const auto check = [](const QString &, const QByteArray &) { return QString(); };

        // A folder at the look, swapped for a link right after it: nothing said, nothing told.
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString link = folder + QStringLiteral(".link");
        QFile::remove(link);
        ASSERT_TRUE(QFile::link(other.path(), link));
        store.setStepCall([&](Step step) {
            if (step == Step::FolderOpened)
                exchange(folder, link);
        });
        QStringList reasons;
        EXPECT_TRUE(store.review(ours, check, &reasons).isEmpty());
        EXPECT_TRUE(reasons.isEmpty()) << reasons.join(u'\n').toStdString();
        EXPECT_TRUE(QFileInfo(folder).isSymLink());

        // A link at the look, a folder again before it is looked at: said as a folder that changed.
        store.setStepCall([&](Step step) {
            if (step == Step::FolderNotOpened)
                exchange(folder, link);
        });
        const QStringList said = store.review(ours, check, &reasons);
        const QString changed =
            QStringLiteral("%1: folder zmienił się, gdy program go używał.").arg(quotedPath(folder));
        EXPECT_EQ(said, QStringList{QStringLiteral("Wartości przerwanych zapisów konfiguracji nie mogą być "
                                                   "odczytane ani zachowane: %1")
                                        .arg(changed)});
        EXPECT_EQ(reasons, QStringList{changed});

        QFile::remove(link);
        QDir(link).removeRecursively();
        QFile::remove(folder);
        QDir(folder).removeRecursively();
    }
}

} // namespace
