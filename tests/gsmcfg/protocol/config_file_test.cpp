// Configuration-file names: the extension chooses the layout, a name without one gets it.
#include "gsmcfg/protocol/config_file.h"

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
