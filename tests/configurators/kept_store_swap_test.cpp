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

} // namespace
