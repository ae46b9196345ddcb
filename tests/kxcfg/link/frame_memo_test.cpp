// The protocol memo shows the frames of the blocks that hold secrets with those bytes masked.
#include "kxcfg/blocks/config_blocks.h"
#include "kxcfg/blocks/schedule_entry.h"
#include "kxcfg/link/frame_memo.h"
#include "kxcfg/link/module_frame.h"

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

// The memo is upper-case hex and contains() is case sensitive, so lower-case digits here would let
// the checks that a secret is absent pass without proving anything.
QByteArray hexOf(const QByteArray &text)
{
    return text.toHex().toUpper();
}

Block01 secrets()
{
    Block01 v;
    v.workMode = 0;
    v.pin = QStringLiteral("2947");
    v.apn = QStringLiteral("m2m.plus");
    v.apnUser = QStringLiteral("uzytkownik");
    v.apnPassword = QStringLiteral("tajneAPN");
    v.remoteConfig = true;
    v.remotePassword = QStringLiteral("zdalne");
    return v;
}

} // namespace

TEST(FrameMemo, Block01ShowsItsSecretsAndItsCrcMasked)
{
    const QByteArray contents = encodeBlock01(secrets());
    ASSERT_EQ(contents.size(), ConfigBlockSize);
    // Both types carry the block number followed by the block's contents, so the same masking is
    // expected of each.
    for (const quint8 type : {frame::Write, frame::Accepted}) {
        SCOPED_TRACE(type);
        const QByteArray frameBytes = encodeFrame(type, QByteArray(1, '\x01') + contents);
        bool masked = false;
        const QByteArray shown = memoFrameText(frameBytes, &masked);
        EXPECT_TRUE(masked);
        // Each byte stays two characters wide, so positions in the masked text still match
        // positions in the frame.
        ASSERT_EQ(shown.size(), 2 * frameBytes.size());
        for (const char *secret : {"2947", "tajneAPN", "zdalne"})
            EXPECT_FALSE(shown.contains(hexOf(secret))) << secret;
        // What is not secret stays readable: the header, the block number, the work mode, the APN and
        // its user, the end.
        EXPECT_TRUE(
            shown.startsWith(GetAsString(frameBytes.left(frame::HeaderSize + 2)) + QByteArray(16, '*')));
        EXPECT_TRUE(shown.contains(hexOf("m2m.plus")));
        EXPECT_TRUE(shown.contains(hexOf("uzytkownik")));
        // The CRC is computed over the secrets as well, so its four digits are masked and just the
        // end byte follows them.
        EXPECT_TRUE(shown.endsWith(QByteArray(4, '*') + "AA"));
        // Whole fields are masked, padding included: 8 + 20 + 10 bytes give 76 stars although the
        // three secrets have 18 characters together, so their lengths do not show either. The CRC
        // adds the last 4.
        EXPECT_EQ(shown.count('*'), 2 * (8 + 20 + 10) + 4);
    }
}

TEST(FrameMemo, OtherFramesAreShownAsTheyAre)
{
    const QByteArray block02 =
        encodeFrame(frame::Write, QByteArray(1, '\x02') + QByteArray(ConfigBlockSize, '\x31'));
    // The data starts with 0B, which is also a block number, but seven bytes are no block.
    const QByteArray clock = encodeFrame(frame::Accepted, QByteArray::fromHex("0B1E0C1E0A1B0C"));
    const QByteArray read01 = encodeFrame(frame::Read, QByteArray(1, '\x01'));
    for (const QByteArray &f : {block02, clock, read01}) {
        // Starts as true, so the check below proves that the call clears the flag.
        bool masked = true;
        EXPECT_EQ(memoFrameText(f, &masked), GetAsString(f));
        EXPECT_FALSE(masked);
    }
    // A schedule entry's FTP password, in a whole block.
    ScheduleEntry entry;
    entry.ftpPass = QStringLiteral("ftp-haslo");
    const QByteArray schedule = encodeFrame(frame::Write, QByteArray(1, '\x05') + encodeScheduleEntry(entry));
    EXPECT_FALSE(memoFrameText(schedule).contains(hexOf("ftp-haslo")));
}
