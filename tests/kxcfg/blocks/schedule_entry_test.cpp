// The schedule entry blocks 05..0C as values: bytes to value, value to bytes, and what does not
// fit its field.
#include "kxcfg/blocks/schedule_entry.h"

#include "kxcfg/blocks/reading_script.h"
#include "tests/kxcfg/support/schedule_sample_blocks.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

using namespace kxcfg;
using namespace kxtest;

namespace kxcfg {

// gtest finds this by argument-dependent lookup, so it must stay in the namespace of
// ScheduleEntry; without it a failed comparison would print the raw bytes of the object. A port
// without a value prints as '-', since reading an empty optional would be undefined.
void PrintTo(const ScheduleEntry &e, std::ostream *os)
{
    *os << "{active " << e.active << ", ftp " << e.ftpAddress.toStdString() << ':'
        << (e.ftpPort ? std::to_string(*e.ftpPort) : std::string("-")) << ' ' << e.ftpDir.toStdString() << ' '
        << e.ftpUser.toStdString() << ' ' << e.ftpPass.toStdString() << ", file " << e.fileName.toStdString()
        << " dt " << e.addDateTime << " zip " << e.compress << ", script " << e.script.toHex().toStdString()
        << ", port " << (e.port == ScheduleEntry::Port::Rs485 ? "RS-485" : "CLO") << ", meter "
        << e.meterNumber.toStdString() << '}';
}

} // namespace kxcfg

namespace {

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

// A block of the sample entry with `bytes` put at `offset`.
QByteArray sampleWith(int offset, const QByteArray &bytes)
{
    // The address and the file name are emptied because the decoder skips zero and FF bytes inside
    // a text and reads on: 41 00 42 FF 43 must give ABC, without the tail of a longer sample text
    // behind it.
    ScheduleSample s = sampleEntry(6);
    s.interface = 1; // so that the rows of RS-485 change it
    s.ftpAddress.clear();
    s.fileName.clear();
    QByteArray block = scheduleBlock(s);
    block.replace(offset, bytes.size(), bytes);
    return block;
}

TEST(ScheduleEntryDecode, FieldsAsTheModuleWritesThem)
{
    using Check = std::function<bool(const ScheduleEntry &)>;
    // Offsets count from the start of the block: active at 0, address 1, port 201 (high byte
    // first), directory 203, user 303, password 367, file name 431, the two options 495 and 496,
    // script 497, interface 1009, meter number 1010 and two reserved bytes at 1022. The active
    // byte is inverted, so 00 means active. An interface byte of 01 is the current loop, while 00,
    // 02 and FF read as RS-485.
    const struct
    {
        const char *name;
        int offset;
        // The limit of a text counts the characters kept, not the position in the field: in the
        // twelve-byte meter number a 34 in the last byte is still read after a run of zeros,
        // giving 1234, yet twelve sevens give eleven.
        QByteArray bytes;
        Check check;
    } rows[] = {
        {"erased port", 201, hex("FF FF"), [](const ScheduleEntry &e) { return e.ftpPort == 21; }},
        {"port 21", 201, hex("00 15"), [](const ScheduleEntry &e) { return e.ftpPort == 21; }},
        {"port 443", 201, hex("01 BB"), [](const ScheduleEntry &e) { return e.ftpPort == 443; }},
        {"port FF FE", 201, hex("FF FE"), [](const ScheduleEntry &e) { return e.ftpPort == 65534; }},
        {"zero and FF bytes inside a text", 1, hex("41 00 42 FF 43"),
         [](const ScheduleEntry &e) { return e.ftpAddress == "ABC"; }},
        {"Windows-1250 text", 431, hex("A3 F3 64 9F 00"),
         [](const ScheduleEntry &e) { return e.fileName == QStringLiteral("Łódź"); }},
        {"active", 0, hex("00"), [](const ScheduleEntry &e) { return e.active; }},
        {"inactive", 0, hex("01"), [](const ScheduleEntry &e) { return !e.active; }},
        {"other active byte", 0, hex("02"), [](const ScheduleEntry &e) { return !e.active; }},
        {"CLO", 1009, hex("01"),
         [](const ScheduleEntry &e) { return e.port == ScheduleEntry::Port::CurrentLoop; }},
        {"RS-485", 1009, hex("00"),
         [](const ScheduleEntry &e) { return e.port == ScheduleEntry::Port::Rs485; }},
        {"interface 02", 1009, hex("02"),
         [](const ScheduleEntry &e) { return e.port == ScheduleEntry::Port::Rs485; }},
        {"interface FF", 1009, hex("FF"),
         [](const ScheduleEntry &e) { return e.port == ScheduleEntry::Port::Rs485; }},
        {"options", 495, hex("00 07"), [](const ScheduleEntry &e) { return !e.addDateTime && e.compress; }},
        {"meter number", 1010, hex("31 32 FF 33 00 00 00 00 00 00 00 34"),
         [](const ScheduleEntry &e) { return e.meterNumber == "1234"; }},
        {"reserved bytes are not read", 1022, hex("AB CD"),
         [](const ScheduleEntry &e) { return e.meterNumber == "12345676"; }},
        {"the script field as it is", 497, hex("88 41 89 FF") + zeros(508),
         [](const ScheduleEntry &e) { return e.script == hex("88 41 89 FF") + zeros(508); }},
        // A text filling its whole field is shown up to the field's limit.
        {"a text without its zero byte", 1010, QByteArray(12, '7'),
         [](const ScheduleEntry &e) { return e.meterNumber == QByteArray(11, '7'); }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<ScheduleEntry> e = decodeScheduleEntry(sampleWith(row.offset, row.bytes));
        // The checks dereference the optional, so a missing entry must end the test here.
        ASSERT_TRUE(e.has_value());
        EXPECT_TRUE(row.check(*e));
    }
}

TEST(ScheduleEntryDecode, AShortBlockGivesNothingAndLongerOnesAreCutAtTheirEnd)
{
    const QByteArray block = scheduleBlock(sampleEntry(1));
    EXPECT_FALSE(decodeScheduleEntry(block.left(1023)).has_value());
    EXPECT_FALSE(decodeScheduleEntry({}).has_value());
    EXPECT_EQ(decodeScheduleEntry(block + hex("01 02 03")), decodeScheduleEntry(block));
}

TEST(ScheduleEntryDecode, TheSampleEntries)
{
    const ScheduleEntry first = *decodeScheduleEntry(scheduleBlock(sampleEntry(1)));
    EXPECT_TRUE(first.active);
    EXPECT_EQ(first.ftpAddress, QStringLiteral("ftp.odczyty.example"));
    EXPECT_EQ(first.ftpPort, 21);
    EXPECT_EQ(first.ftpDir, QStringLiteral("/odczyty"));
    EXPECT_EQ(first.ftpUser, QStringLiteral("monter"));
    EXPECT_EQ(first.ftpPass, QStringLiteral("tajne"));
    EXPECT_EQ(first.fileName, QStringLiteral("odczyt1"));
    EXPECT_TRUE(first.addDateTime);
    EXPECT_FALSE(first.compress);
    EXPECT_EQ(first.port, ScheduleEntry::Port::Rs485);
    EXPECT_EQ(first.meterNumber, QStringLiteral("12345671"));
    EXPECT_EQ(first.script.size(), ScriptFieldSize);
    EXPECT_EQ(decodeScript(first.script).left(9), QByteArray("DELAY,1000\r\n").left(9));

    EXPECT_EQ(decodeScheduleEntry(scheduleBlock(sampleEntry(2)))->ftpPort, 2121);
    EXPECT_FALSE(decodeScheduleEntry(scheduleBlock(sampleEntry(3)))->active);
    EXPECT_EQ(decodeScheduleEntry(scheduleBlock(sampleEntry(4)))->port, ScheduleEntry::Port::CurrentLoop);
}

// Every sample block goes back to the module as it came, and so does a block of zeros (the
// schedule blocks of a module that never had them set).
TEST(ScheduleEntryRoundTrip, ReadThenWrittenIsByteIdentical)
{
    QList<QByteArray> blocks;
    for (int n = 1; n <= 8; ++n)
        blocks << scheduleBlock(sampleEntry(n));
    // A port of 00 00 reads as 0 and a script of 512 zero bytes is not empty, so neither counts as
    // a problem, unlike a port without a value or a cleared script.
    blocks << zeros(ScheduleEntry::BlockSize);
    // The texts are one character shorter than their fields (199 of 200, 99 of 100, 63 of 64, 11
    // of 12), the longest that leaves room for the closing zero byte. The password starts with
    // bytes above 7F to prove that Windows-1250 letters map back to the same bytes.
    ScheduleSample full = sampleEntry(5);
    full.ftpAddress = QByteArray(199, 'a');
    full.ftpDir = QByteArray(99, 'd');
    full.ftpUser = QByteArray(63, 'u');
    full.ftpPass = hex("A3 B9 9C") + QByteArray(60, 'p');
    full.fileName = QByteArray(63, 'f');
    full.meterNumber = QByteArray(11, '9');
    // The highest port that survives the trip: FF FF reads as 21 and would be written back as 00
    // 15.
    full.ftpPort = 65534;
    full.script = QByteArray(512, '\x7F');
    blocks << scheduleBlock(full);
    for (const QByteArray &block : blocks) {
        SCOPED_TRACE(block.mid(1010, 11).replace('\0', ' ').toStdString());
        const std::optional<ScheduleEntry> e = decodeScheduleEntry(block);
        ASSERT_TRUE(e.has_value());
        BlockProblems problems;
        EXPECT_EQ(encodeScheduleEntry(*e, &problems), block);
        EXPECT_TRUE(problems.isEmpty());
    }
}

TEST(ScheduleEntryEncode, FieldsAsTheModuleReadsThem)
{
    const ScheduleEntry sample = *decodeScheduleEntry(scheduleBlock(sampleEntry(1)));
    using Change = std::function<void(ScheduleEntry &)>;
    const struct
    {
        const char *name;
        Change change;
        int offset;
        QByteArray bytes;
    } rows[] = {
        {"active", [](ScheduleEntry &e) { e.active = true; }, 0, hex("00")},
        {"inactive", [](ScheduleEntry &e) { e.active = false; }, 0, hex("01")},
        {"address", [](ScheduleEntry &e) { e.ftpAddress = QStringLiteral("10.0.0.1"); }, 1,
         QByteArray("10.0.0.1") + zeros(192)},
        {"port 443", [](ScheduleEntry &e) { e.ftpPort = 443; }, 201, hex("01 BB")},
        {"port 65535", [](ScheduleEntry &e) { e.ftpPort = 65535; }, 201, hex("FF FF")},
        {"Windows-1250 text", [](ScheduleEntry &e) { e.ftpUser = QStringLiteral("Łódź"); }, 303,
         hex("A3 F3 64 9F 00")},
        {"options", [](ScheduleEntry &e) { e.addDateTime = false, e.compress = true; }, 495, hex("00 01")},
        {"a three-byte script", [](ScheduleEntry &e) { e.script = hex("83 E8 03"); }, 497,
         hex("83 E8 03") + zeros(509)},
        {"CLO", [](ScheduleEntry &e) { e.port = ScheduleEntry::Port::CurrentLoop; }, 1009, hex("01")},
        {"RS-485", [](ScheduleEntry &e) { e.port = ScheduleEntry::Port::Rs485; }, 1009, hex("00")},
        {"meter number", [](ScheduleEntry &e) { e.meterNumber = QStringLiteral("42"); }, 1010,
         hex("34 32") + zeros(10) + zeros(2)},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScheduleEntry e = sample;
        row.change(e);
        BlockProblems problems;
        const QByteArray block = encodeScheduleEntry(e, &problems);
        ASSERT_EQ(block.size(), ScheduleEntry::BlockSize);
        EXPECT_EQ(block.mid(row.offset, row.bytes.size()), row.bytes);
        EXPECT_TRUE(problems.isEmpty());
        // And reads back as the value written, its script zero-filled (a port of 65535 is the
        // erased field, which reads as 21).
        ScheduleEntry expected = e;
        // The encoder fills a short script up to the field, and the decoder returns the field
        // whole: three bytes written come back as 512.
        expected.script = e.script.leftJustified(ScriptFieldSize, '\0');
        if (expected.ftpPort == ScheduleEntry::ErasedFtpPort)
            expected.ftpPort = ScheduleEntry::DefaultFtpPort;
        EXPECT_EQ(decodeScheduleEntry(block), expected);
    }
}

// A value that does not fit is written as the nearest value that fits, and named.
TEST(ScheduleEntryEncode, WhatDoesNotFitIsWrittenNearestAndNamed)
{
    const ScheduleEntry sample = *decodeScheduleEntry(scheduleBlock(sampleEntry(1)));
    using Change = std::function<const void *(ScheduleEntry &)>;
    // A change returns the address of the member it spoiled, because a problem identifies its
    // field by a pointer into the entry that was encoded. The entry must therefore stay where it
    // is between the change and the comparison.
    const struct
    {
        const char *name;
        Change change;
        int offset;
        QByteArray bytes;
        const char *field;
    } rows[] = {
        {"port above 65535",
         [](ScheduleEntry &e) -> const void * {
             // 70000 is cut to 65535, not wrapped to 4464; the resulting FF FF would read back as
             // port 21.
             e.ftpPort = 70000;
             return &e.ftpPort;
         },
         201, hex("FF FF"), "ftpPort"},
        {"negative port",
         [](ScheduleEntry &e) -> const void * {
             e.ftpPort = -1;
             return &e.ftpPort;
         },
         201, hex("00 00"), "ftpPort"},
        {"port not a number",
         [](ScheduleEntry &e) -> const void * {
             // A port without a value is written as 0, the same bytes as a negative one, and not
             // as the default 21.
             e.ftpPort.reset();
             return &e.ftpPort;
         },
         201, hex("00 00"), "ftpPort"},
        {"address of 200",
         [](ScheduleEntry &e) -> const void * {
             // 200 characters would fill the field and leave no place for the zero byte, so 199
             // are kept. The expected bytes go on to 00 15, the port behind the field, to prove
             // that nothing spills over.
             e.ftpAddress = QString(200, QLatin1Char('a'));
             return &e.ftpAddress;
         },
         1, QByteArray(199, 'a') + zeros(1) + hex("00 15"), "ftpAddress"},
        {"directory of 100",
         [](ScheduleEntry &e) -> const void * {
             e.ftpDir = QString(100, QLatin1Char('d'));
             return &e.ftpDir;
         },
         203, QByteArray(99, 'd') + zeros(1), "ftpDir"},
        {"user of 64",
         [](ScheduleEntry &e) -> const void * {
             e.ftpUser = QString(64, QLatin1Char('u'));
             return &e.ftpUser;
         },
         303, QByteArray(63, 'u') + zeros(1), "ftpUser"},
        {"password of 64",
         [](ScheduleEntry &e) -> const void * {
             e.ftpPass = QString(64, QLatin1Char('p'));
             return &e.ftpPass;
         },
         367, QByteArray(63, 'p') + zeros(1), "ftpPass"},
        {"file name of 64",
         [](ScheduleEntry &e) -> const void * {
             e.fileName = QString(64, QLatin1Char('f'));
             return &e.fileName;
         },
         431, QByteArray(63, 'f') + zeros(1), "fileName"},
        {"meter number of 12",
         [](ScheduleEntry &e) -> const void * {
             // Eleven digits fit in the twelve-byte field; the three zeros expected after them are
             // its last byte and the two reserved ones.
             e.meterNumber = QStringLiteral("123456789012");
             return &e.meterNumber;
         },
         1010, QByteArray("12345678901") + zeros(3), "meterNumber"},
        {"no script",
         [](ScheduleEntry &e) -> const void * {
             // An empty script is a problem although it is written as 512 zeros, the same bytes
             // that pass when they come from a block that was read. The last 00 expected is the
             // interface byte, RS-485 in the sample.
             e.script.clear();
             return &e.script;
         },
         497, zeros(512) + hex("00"), "script"},
        {"a script over its field",
         [](ScheduleEntry &e) -> const void * {
             // 600 bytes are cut to 512; unlike a text, the script needs no closing zero, so the
             // field is filled to its end.
             e.script = QByteArray(600, 'A');
             return &e.script;
         },
         497, QByteArray(512, 'A') + hex("00"), "script"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ScheduleEntry e = sample;
        const void *member = row.change(e);
        BlockProblems problems;
        const QByteArray block = encodeScheduleEntry(e, &problems);
        ASSERT_EQ(block.size(), ScheduleEntry::BlockSize);
        EXPECT_EQ(block.mid(row.offset, row.bytes.size()), row.bytes);
        ASSERT_EQ(problems.size(), 1);
        // Compared by address, so a problem with the right name that points into a copy of the
        // entry fails.
        EXPECT_EQ(problems[0].field, member);
        EXPECT_EQ(problems[0].name, QLatin1String(row.field));
        // The rest of the block is the entry as it was.
        const QByteArray before = encodeScheduleEntry(sample);
        EXPECT_EQ(block.left(row.offset), before.left(row.offset));
        // Without a list the encoder still writes the block.
        EXPECT_EQ(encodeScheduleEntry(e), block);
    }
}

TEST(ScheduleEntryEncode, ProblemsComeInTheOrderOfTheFields)
{
    // The script is not set here, and the empty one of a new entry counts as a problem too, hence
    // four names from three assignments. The order expected is that of the offsets: 1, 201, 497
    // and 1010.
    ScheduleEntry e;
    e.meterNumber = QStringLiteral("1234567890123");
    e.ftpPort = 1 << 20;
    e.ftpAddress = QString(300, QLatin1Char('x'));
    BlockProblems problems;
    encodeScheduleEntry(e, &problems);
    QStringList names;
    for (const BlockProblem &p : problems)
        names << p.name;
    EXPECT_EQ(names, QStringList({"ftpAddress", "ftpPort", "script", "meterNumber"}));
    // The reason gives the actual length and the limit, 199 for a field of 200 bytes, one being
    // kept for the zero byte.
    EXPECT_EQ(problems[0].reason, QStringLiteral("tekst ma 300 znaków, a mieści się 199"));
    EXPECT_EQ(problems[2].reason, QStringLiteral("skrypt odczytu nie został odczytany z modułu ani wybrany"));
}

} // namespace
