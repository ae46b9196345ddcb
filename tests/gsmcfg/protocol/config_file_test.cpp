// Configuration-file names: the extension chooses the layout, a name without one gets it. The
// files that keep the values of a stopped write.
#include "gsmcfg/protocol/config_file.h"
#include "gsmcfg/protocol/kept_write.h"

#include <gtest/gtest.h>

using namespace gsm;

TEST(GsmConfigFileNames, TheExtensionChoosesTheLayout)
{
    struct Case
    {
        Build build;
        const char *name;
        int fw;
    };
    const Case cases[] = {
        {Build::XJ, "/k/a.xjgsm", 102},  {Build::XJ, "/k/a.xjgsm103", 103}, {Build::XJ, "/k/a.XJGSM", 103},
        {Build::XJ, "/k/a", 103},        {Build::XJ, "/k.xjgsm/a", 103},    {Build::XJ, "/k/a.b.xjgsm", 102},
        {Build::KX, "/k/a.kx1kx3", 102}, {Build::KX, "/k/a.xjgsm", 103},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fwVersionOfFileName(c.build, QString::fromLatin1(c.name)), c.fw) << c.name;

    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k/a"), Build::XJ, 102), QStringLiteral("/k/a.xjgsm"));
    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k/a"), Build::XJ, 103), QStringLiteral("/k/a.xjgsm103"));
    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k/a"), Build::KX, 102), QStringLiteral("/k/a.kx1kx3"));
    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k/a.txt"), Build::XJ, 102), QStringLiteral("/k/a.txt"));
    EXPECT_EQ(withLayoutExtension(QStringLiteral("/k.d/a"), Build::XJ, 102), QStringLiteral("/k.d/a.xjgsm"));
}

// The values of a stopped write: a configuration file of the module's layout, then its version and
// serial-number records; the size tells the layout, the version the program it belongs to.
TEST(GsmKeptWrite, TheFileOfEachLayoutAndWhatIsRefused)
{
    struct Case
    {
        Build build;
        int fw;
        int size;
    };
    const Case cases[] = {
        {Build::XJ, 102, 788 + 48}, {Build::XJ, 103, 789 + 48}, {Build::KX, 1200, 794 + 48}};
    for (const Case &c : cases) {
        GsmRecords r;
        r.FGSMVersion.Major = static_cast<quint8>(c.fw / 100);
        r.FGSMVersion.Minor = static_cast<quint8>(c.fw % 100);
        setFieldText(r.FGSMVersion.ModuleName, QStringLiteral("JQ-3/GSM"));
        setFieldText(r.FGSMSerial.SerialNo, QStringLiteral("26031601"));
        setFieldText(r.FGSMConfig.PIN, QStringLiteral("1234"));
        setFieldText(r.FGSMConfig103.PIN, QStringLiteral("1234"));
        setFieldText(r.FGSMAPN.APNPass, QStringLiteral("tajne"));
        r.FGSMRestart = {1, 4, 30};
        const QByteArray bytes = encodeKeptWrite(KeptWrite{r, c.fw}, c.build);
        ASSERT_EQ(bytes.size(), c.size) << c.fw;
        EXPECT_EQ(keptWriteFileSize(c.build, c.fw), c.size);
        EXPECT_EQ(bytes.left(c.size - 48), encodeConfigFile(r, c.build, c.fw));
        QString why;
        const std::optional<KeptWrite> back = decodeKeptWrite(bytes, c.build, &why);
        ASSERT_TRUE(back) << why.toStdString();
        EXPECT_EQ(back->fwVersion, c.fw);
        EXPECT_EQ(encodeKeptWrite(*back, c.build), bytes);
        EXPECT_TRUE(sameModule(back->records, r));
        EXPECT_EQ(moduleName(back->records), QStringLiteral("JQ-3/GSM nr 26031601"));

        // The other program does not take it: its sizes differ.
        const Build other = c.build == Build::XJ ? Build::KX : Build::XJ;
        EXPECT_FALSE(decodeKeptWrite(bytes, other, &why));
        EXPECT_TRUE(why.startsWith(QStringLiteral("plik ma %1 B").arg(c.size))) << why.toStdString();
    }

    // A version of the other family, or of a firmware whose layout is not the file's, is refused.
    GsmRecords r;
    r.FGSMVersion.Major = 12;
    QString why;
    EXPECT_FALSE(decodeKeptWrite(encodeKeptWrite(KeptWrite{r, 103}, Build::XJ), Build::XJ, &why));
    EXPECT_EQ(why,
              QStringLiteral("plik nie zawiera wartości zapisu do modułu obsługiwanego przez ten program"));
    r.FGSMVersion.Major = 1;
    r.FGSMVersion.Minor = 2;
    EXPECT_FALSE(decodeKeptWrite(encodeKeptWrite(KeptWrite{r, 103}, Build::XJ), Build::XJ, &why));
    r.FGSMVersion.Minor = 3;
    EXPECT_TRUE(decodeKeptWrite(encodeKeptWrite(KeptWrite{r, 103}, Build::XJ), Build::XJ, &why));

    // One file per program and module; a serial number that is no plain text names no path.
    const QString folder = keptWriteFolder() + u'/';
    struct Name
    {
        Build build;
        QByteArray serial;
        const char *file;
    };
    const Name names[] = {
        {Build::XJ, "26031601", "XJGSMCFG-26031601.zapis"},
        {Build::KX, "26031601", "KX1KX3CFG-26031601.zapis"},
        {Build::XJ, "../a", "XJGSMCFG-x2e2e2f61.zapis"},
        {Build::XJ, "", "XJGSMCFG-bez-numeru.zapis"},
    };
    for (const Name &n : names) {
        TGSMSerial serial;
        setFieldBytes(serial.SerialNo, n.serial);
        EXPECT_EQ(keptWritePath(n.build, serial), folder + QString::fromLatin1(n.file)) << n.file;
    }
}
