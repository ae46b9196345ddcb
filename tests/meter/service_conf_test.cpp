// The service settings beside the program.
#include "meter/service_conf.h"

#include "platform/base_folder.h"
#include "platform/daily_log.h"
#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/message_text.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>

#include <gtest/gtest.h>

using meter::TServiceConf;

namespace {

// Truncate makes each call replace the whole file, so a key from an earlier write in the same test
// is gone. A failed open ends this helper but not the test that called it, since ASSERT_TRUE
// returns from the function it stands in.
void writeFile(const char *name, const QByteArray &text)
{
    QFile f(platform::besideProgram(QString::fromLatin1(name)));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text);
}

// QFile::remove just returns false for a file that does not exist, and the result is ignored, so
// this works before a test as well as after one.
void removeFiles()
{
    QFile::remove(platform::besideProgram(QStringLiteral("service.ini")));
    QFile::remove(platform::besideProgram(QStringLiteral("global.ini")));
}

} // namespace

TEST(ServiceConf, DefaultsWithoutFiles)
{
    removeFiles();
    EXPECT_FALSE(TServiceConf::ServiceDebug());
    EXPECT_FALSE(TServiceConf::PortServiceDebug());
    EXPECT_EQ(TServiceConf::GetTCPTimeout(), 5000);
    EXPECT_EQ(TServiceConf::ForeignPassword(), "51738264");
    EXPECT_EQ(TServiceConf::ReadAnswer(), TServiceConf::DefaultReadAnswer);
}

// Only the text 1 switches on, with blanks around it ignored: " 1 " is on, while 2 is off, so a
// nonzero number is not enough.
TEST(ServiceConf, SwitchesAreOnOnlyFor1)
{
    auto cleanup = qScopeGuard(removeFiles);
    struct Case
    {
        const char *value;
        bool on;
    };
    for (const Case &k :
         {Case{"1", true}, Case{"2", false}, Case{"yes", false}, Case{"0", false}, Case{" 1 ", true}}) {
        SCOPED_TRACE(k.value);
        writeFile("service.ini", QByteArray("[SERVICE]\r\nServiceDebug=") + k.value +
                                     "\r\nPortServiceDebug=" + k.value + "\r\n");
        EXPECT_EQ(TServiceConf::ServiceDebug(), k.on);
        EXPECT_EQ(TServiceConf::PortServiceDebug(), k.on);
    }
}

TEST(ServiceConf, TimeoutAndHandshakeSettings)
{
    auto cleanup = qScopeGuard(removeFiles);
    writeFile("global.ini", "[TCP]\r\nTimeout=8000\r\n");
    EXPECT_EQ(TServiceConf::GetTCPTimeout(), 8000);
    writeFile("global.ini", "[TCP]\r\nTimeout=abc\r\n");
    // Text that is not a number gives the default of 5000. The 8000 read a moment ago must not
    // linger, so the value has to follow the file as it changes.
    EXPECT_EQ(TServiceConf::GetTCPTimeout(), 5000);
    writeFile("service.ini", "[SERVICE]\r\nForeignPassword=00000000\r\nHandshakeModulus=0\r\n");
    EXPECT_EQ(TServiceConf::ForeignPassword(), "00000000");
    EXPECT_EQ(TServiceConf::HandshakeModulus(), TServiceConf::DefaultHandshakeModulus);
}

// A settings file in the way that cannot be read: the defaults, and the user is told once which
// file and why, in a box whose words are a line of the program's daily log.
TEST(ServiceConf, ASettingsFileThatCannotBeReadIsToldOnce)
{
    QStringList logged;
    platform::setProgramLog(
        [&logged](const QString &tag, const QString &text) { logged << tag + QStringLiteral(" - ") + text; });
    // The log handler holds a reference to logged, so it is taken away before that list goes out
    // of scope. global.ini is a folder here, which QFile::remove leaves in place, hence the rmdir.
    auto cleanup = qScopeGuard([] {
        platform::setProgramLog({});
        removeFiles();
        QDir().rmdir(platform::besideProgram(QStringLiteral("global.ini")));
    });
    removeFiles();
    // The text has 27 UTF-16 units of two bytes, which makes the 54; the zero bytes inside rule
    // out a length found by strlen.
    const QByteArray utf16 =
        QByteArray::fromRawData(reinterpret_cast<const char *>(u"[SERVICE]\r\nServiceDebug=1\r\n"), 54);
    writeFile("service.ini", "\xFF\xFE" + utf16);
    ASSERT_TRUE(QDir().mkpath(platform::besideProgram(QStringLiteral("global.ini"))));
    platform::DialogRecorder dialogs;
    EXPECT_FALSE(TServiceConf::ServiceDebug());
    EXPECT_FALSE(TServiceConf::PortServiceDebug());
    EXPECT_EQ(TServiceConf::GetTCPTimeout(), 5000);
    // The second call for the same file must add no box: four reads of two files give two texts
    // below.
    EXPECT_EQ(TServiceConf::GetTCPTimeout(), 5000);
    EXPECT_EQ(
        dialogs.texts(),
        (QStringList{
            QStringLiteral("Nie można odczytać pliku %1: plik jest zapisany w UTF-16, a nie w Windows-1250.\n"
                           "Użyto ustawień domyślnych.")
                .arg(platform::quotedPath(platform::besideProgram(QStringLiteral("service.ini")))),
            QStringLiteral(
                "Nie można odczytać pliku %1: to jest folder, nie zwykły plik.\nUżyto ustawień domyślnych.")
                .arg(platform::quotedPath(platform::besideProgram(QStringLiteral("global.ini"))))}));
    ASSERT_EQ(dialogs.texts().size(), 2);
    EXPECT_EQ(logged, (QStringList{QStringLiteral("service.ini - ") + platform::logLine(dialogs.texts()[0]),
                                   QStringLiteral("global.ini - ") + platform::logLine(dialogs.texts()[1])}));
}
