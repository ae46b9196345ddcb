// Files the programs read: regular files only, never blocking, never more than the cap, and the
// reasons in Polish.
#include "platform/file_read.h"
#include "platform/ini_file.h"
#include "tests/support/no_data_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace platform;

namespace {

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace

TEST(FileRead, ARegularFileWhole)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "a.ini", "[A]\r\nx=1\r\n");
    FileReadError e;
    const std::optional<QByteArray> bytes = readRegularFile(path, 100, &e);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray("[A]\r\nx=1\r\n"));
    EXPECT_EQ(e.kind, FileReadError::Kind::None);
    EXPECT_EQ(
        readRegularFile(writeFile(dir, "cap.ini", QByteArray(100, 'x')), 100).value_or(QByteArray()).size(),
        100);
}

TEST(FileRead, WhatIsNotAFileToReadIsRefusedAtOnce)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("pipe.cfg");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString zero = dir.filePath("scp.cfg");
    ASSERT_TRUE(QFile::link("/dev/zero", zero));
    const QString large = dir.filePath("large.ini");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(1000001));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    struct Row
    {
        QString path;
        FileReadError::Kind kind;
        QString reason;
    };
    const QList<Row> rows = {
        {dir.filePath("missing.ini"), FileReadError::Kind::Missing, QStringLiteral("plik nie istnieje")},
        {dir.filePath("missing/x.scp"), FileReadError::Kind::Missing, QStringLiteral("plik nie istnieje")},
        // Named by what they are.
        {dir.filePath("folder"), FileReadError::Kind::NotRegular,
         QStringLiteral("to jest folder, nie zwykły plik")},
        {fifo, FileReadError::Kind::NotRegular, QStringLiteral("to jest potok (FIFO), nie zwykły plik")},
        {zero, FileReadError::Kind::NotRegular, QStringLiteral("to jest urządzenie, nie zwykły plik")},
        {QStringLiteral("/dev/null"), FileReadError::Kind::NotRegular,
         QStringLiteral("to jest urządzenie, nie zwykły plik")},
        {large, FileReadError::Kind::TooLarge,
         QStringLiteral("plik jest zbyt duży (1000001 bajtów, najwyżej 1000000)")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        QElapsedTimer clock;
        clock.start();
        FileReadError e;
        EXPECT_FALSE(readRegularFile(r.path, 1000000, &e));
        EXPECT_LT(clock.elapsed(), 2000);
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.reason(), r.reason);
        EXPECT_EQ(e.message(), quotedPath(r.path) + QStringLiteral(": ") + r.reason + QLatin1Char('.'));
    }
}

namespace {

// The error the replaced open() gives (see OpenGives).
int g_openError = 0;

// Replaces the readers' open() while it lives: every open fails with the given error, as the
// system gives it to a user (a process run as root reads every file).
class OpenGives
{
public:
    explicit OpenGives(int error)
    {
        g_openError = error;
        m_previous = setOpenCall([](const char *, int) {
            errno = g_openError;
            return -1;
        });
    }
    ~OpenGives() { setOpenCall(m_previous); }
    OpenGives(const OpenGives &) = delete;
    OpenGives &operator=(const OpenGives &) = delete;

private:
    OpenCall m_previous = nullptr;
};

} // namespace

TEST(FileRead, NoPermissionSaysSo)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "secret.cfg", "x");
    ASSERT_TRUE(QFile(path).setPermissions(QFileDevice::WriteOwner));
    FileReadError e;
    if (::geteuid() != 0) { // root may read it after all
        EXPECT_FALSE(readRegularFile(path, 10, &e));
        EXPECT_EQ(e.reason(), QStringLiteral("brak uprawnień do odczytu pliku"));
    }
    // The same and the other errors of opening, for every user.
    struct Row
    {
        int error;
        FileReadError::Kind kind;
        QString reason;
    };
    const Row rows[] = {
        {EACCES, FileReadError::Kind::NoPermission, QStringLiteral("brak uprawnień do odczytu pliku")},
        {EPERM, FileReadError::Kind::NoPermission, QStringLiteral("brak uprawnień do odczytu pliku")},
        {ETXTBSY, FileReadError::Kind::Busy, QStringLiteral("plik jest zajęty przez inny program")},
        {ENXIO, FileReadError::Kind::NotRegular, QStringLiteral("to nie jest zwykły plik")},
        {EIO, FileReadError::Kind::Other, QStringLiteral("błąd wejścia/wyjścia")},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.error);
        const OpenGives refused(r.error);
        e = {};
        EXPECT_FALSE(readRegularFile(path, 10, &e));
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.systemError, r.error);
        EXPECT_EQ(e.message(), quotedPath(path) + QStringLiteral(": ") + r.reason + QLatin1Char('.'));
    }
    // The system's open() is back.
    ASSERT_TRUE(QFile(path).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    EXPECT_EQ(readRegularFile(path, 10, &e), QByteArray("x"));
}

// Links followed (a file the technician names): one that leads round in a loop is named so, the
// link itself or one on the way, never called missing; refused (the program's own files), a link
// to itself is a link like any other.
TEST(FileRead, ALinkThatLeadsRoundInALoopIsNamedSo)
{
    QTemporaryDir dir;
    const QString self = dir.filePath("siebie.kxqm");
    ASSERT_TRUE(QFile::link(self, self));
    const QString a = dir.filePath("a");
    const QString b = dir.filePath("b");
    ASSERT_TRUE(QFile::link(b, a));
    ASSERT_TRUE(QFile::link(a, b));
    const struct
    {
        QString path;
        Links links;
        FileReadError::Kind kind;
        QString reason;
    } rows[] = {
        {self, Links::Follow, FileReadError::Kind::LinkLoop,
         QStringLiteral("to dowiązanie symboliczne, które prowadzi w pętli")},
        {a, Links::Follow, FileReadError::Kind::LinkLoop,
         QStringLiteral("to dowiązanie symboliczne, które prowadzi w pętli")},
        {a + QStringLiteral("/x.ini"), Links::Follow, FileReadError::Kind::LinkLoop,
         QStringLiteral("dowiązania symboliczne w drodze do pliku prowadzą w pętli")},
        {self, Links::Refuse, FileReadError::Kind::NotRegular,
         QStringLiteral("to jest dowiązanie symboliczne, nie zwykły plik")},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.path.toStdString());
        FileReadError e;
        EXPECT_FALSE(readRegularFile(r.path, 100, &e, r.links));
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.message(), quotedPath(r.path) + QStringLiteral(": ") + r.reason + QLatin1Char('.'));
    }
}

// A file of the system that has no data now (/proc/kmsg while the kernel has no message) is said to
// have none, not to be held by another program, and the read never waits for it.
TEST(FileRead, AFileWithNoDataYetIsSaidToHaveNone)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, "kmsg", "<6>Linux version\n");
    const QString other = writeFile(dir, "other.ini", "[A]\r\n");
    {
        const test_support::NoDataIn empty(path);
        FileReadError e;
        EXPECT_FALSE(readRegularFile(path, 1000, &e));
        EXPECT_EQ(e.kind, FileReadError::Kind::NoData);
        EXPECT_EQ(e.message(),
                  quotedPath(path) + QStringLiteral(": plik nie ma teraz danych do odczytania (system daje "
                                                    "je dopiero, gdy się pojawią)."));
        EXPECT_EQ(readRegularFile(other, 100), QByteArray("[A]\r\n"));
    }
    EXPECT_EQ(readRegularFile(path, 100), QByteArray("<6>Linux version\n"));
}

// The files of /proc and /sys tell no size (0 bytes, or 4096, whatever they hold): they are read as
// far as they go, up to the cap, and a folder there that has no such file names it missing. The
// same for every user.
TEST(FileRead, FilesOfTheSystemAreReadAsFarAsTheyGo)
{
    FileReadError e;
    const std::optional<QByteArray> status =
        readRegularFile(QStringLiteral("/proc/self/status"), 1 << 20, &e);
    ASSERT_TRUE(status) << e.message().toStdString();
    EXPECT_TRUE(status->startsWith("Name:")) << status->left(40).toStdString();
    EXPECT_FALSE(readRegularFile(QStringLiteral("/proc/self/status"), 10, &e));
    EXPECT_EQ(e.message(), QStringLiteral("„/proc/self/status”: plik jest zbyt duży (najwyżej 10 bajtów)."));
    const struct
    {
        const char *path;
        const char *said;
    } rows[] = {
        {"/sys/nope.xjgsm103", "„/sys/nope.xjgsm103”: plik nie istnieje."},
        {"/proc/nope.kxqm", "„/proc/nope.kxqm”: plik nie istnieje."},
        {"/proc/self", "„/proc/self”: to jest folder, nie zwykły plik."},
        {"/sys/kernel", "„/sys/kernel”: to jest folder, nie zwykły plik."},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.path);
        EXPECT_FALSE(readRegularFile(QString::fromUtf8(r.path), 1000, &e));
        EXPECT_EQ(e.message(), QString::fromUtf8(r.said));
    }
}

TEST(FileRead, CommonSystemErrorsInPolish)
{
    EXPECT_EQ(systemErrorText(ENOENT), QStringLiteral("plik nie istnieje"));
    EXPECT_EQ(systemErrorText(EACCES), QStringLiteral("brak uprawnień"));
    EXPECT_EQ(systemErrorText(EBUSY), QStringLiteral("zajęty przez inny program"));
    EXPECT_EQ(systemErrorText(ENOSPC), QStringLiteral("brak miejsca na dysku"));
    // The rare ones keep the system's words, with the number to look up.
    EXPECT_TRUE(systemErrorText(ELOOP).startsWith(QStringLiteral("błąd systemu 40 (")))
        << systemErrorText(ELOOP).toStdString();
}

TEST(IniFileLimits, ATooLargeOrSpecialSettingsFileIsNotReadAndSaysWhy)
{
    QTemporaryDir dir;
    const QString large = dir.filePath("XJGSMCFG.ini");
    {
        QFile f(large);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.write("[Settings]\r\nCOM=/dev/ttyS0\r\n") > 0);
        ASSERT_TRUE(f.resize(100 * 1024 * 1024));
    }
    QElapsedTimer clock;
    clock.start();
    const IniFile ini(large);
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(ini.loadFailed());
    EXPECT_TRUE(ini.sections().isEmpty());
    EXPECT_EQ(ini.loadError(),
              quotedPath(large) +
                  QStringLiteral(": plik jest zbyt duży (104857600 bajtów, najwyżej 1048576)."));

    const QString fifo = dir.filePath("kxcfg.ini");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const IniFile pipe(fifo);
    EXPECT_TRUE(pipe.loadFailed());

    // A missing file is an empty one, not a failure.
    const IniFile missing(dir.filePath("new.ini"));
    EXPECT_FALSE(missing.loadFailed());
}

TEST(TextFile, WhatIsNotWindows1250TextIsRefusedAndNamed)
{
    QTemporaryDir dir;
    struct Row
    {
        const char *name;
        QByteArray bytes;
        FileReadError::Kind kind;
        const char *reason;
    };
    const QByteArray utf16 =
        QByteArray::fromRawData(reinterpret_cast<const char *>(u"[Main]\r\nx=1\r\n"), 26);
    const Row rows[] = {
        {"bom-le.ini", "\xFF\xFE" + utf16, FileReadError::Kind::Utf16,
         "plik jest zapisany w UTF-16, a nie w Windows-1250"},
        {"bom-be.ini", QByteArray("\xFE\xFF\0[", 4), FileReadError::Kind::Utf16,
         "plik jest zapisany w UTF-16, a nie w Windows-1250"},
        {"no-bom.ini", utf16, FileReadError::Kind::Utf16,
         "plik jest zapisany w UTF-16, a nie w Windows-1250"},
        {"binary.ini",
         QByteArray("\x7F"
                    "ELF\x02\x01\x01\0\0\0",
                    10),
         FileReadError::Kind::NotText, "to nie jest plik tekstowy"},
        {"control.scp", "[A]\r\nx=\x01\x02\r\n", FileReadError::Kind::NotText, "to nie jest plik tekstowy"},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const QString path = writeFile(dir, r.name, r.bytes);
        FileReadError e;
        EXPECT_FALSE(readTextFile(path, 1000, &e));
        EXPECT_EQ(e.kind, r.kind);
        EXPECT_EQ(e.message(),
                  quotedPath(path) + QStringLiteral(": ") + QString::fromUtf8(r.reason) + QLatin1Char('.'));
        // The settings reader refuses it too, and does not replace it.
        IniFile ini(path);
        EXPECT_TRUE(ini.loadFailed());
        ini.writeString("Main", "x", "2");
        EXPECT_FALSE(ini.save());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), r.bytes);
    }
    // UTF-8 after its byte-order mark that is no Windows-1250 text is refused, saying why.
    const QString foreign = writeFile(dir, "obcy.ini", "\xEF\xBB\xBF[Main]\r\nx=Ж\r\n");
    FileReadError e;
    EXPECT_FALSE(readTextFile(foreign, 1000, &e));
    EXPECT_EQ(e.kind, FileReadError::Kind::Encoding);
    EXPECT_EQ(e.message(), quotedPath(foreign) + QStringLiteral(": plik zapisany w UTF-8 zawiera znak „Ж”, "
                                                                "którego nie ma w kodowaniu Windows-1250."));
    // Windows-1250 text with tabs, line ends, a form feed and an end-of-file mark is text.
    const QString text = writeFile(dir, "ok.ini", "[Główne]\t\r\nx=\xB3\xF3\r\n\f\x1A");
    EXPECT_EQ(readTextFile(text, 1000).value_or(QByteArray()),
              QByteArray("[Główne]\t\r\nx=\xB3\xF3\r\n\f\x1A"));
}
