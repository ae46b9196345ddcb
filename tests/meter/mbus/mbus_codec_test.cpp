// The M-Bus codec against the worked telegrams, records and frames.
#include "meter/mbus/mbus_frames.h"
#include "meter/mbus/mbus_records.h"
#include "meter/mbus/mbus_telegram.h"
#include "meter/mbus/mbus_values.h"
#include "tests/support/mbus_corpus.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QSet>

#include <gtest/gtest.h>

using namespace meter::mbus;

namespace {

// Runs the M-Bus codec from its smallest parts upwards: value readers and masks, single records,
// whole telegrams, then the frames sent to a meter. Telegrams and records are written as hex text
// and turned into bytes, with blanks ignored. A decoder state, made of the meter type and a
// carried text, goes into each record and comes out changed, so a record can print a stamp or
// flags that an earlier one left. The telegram tests check that this state and the text survive a
// full decode and are dropped when a telegram is abandoned. The last test runs a large corpus
// through the decoder and compares a hash of all it returns.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

// A telegram: C A CI, the fixed header (identification 12345678, the maker's code, version,
// medium, access number, status, signature), then the records.
QByteArray telegram(const QByteArray &records, quint8 version = 0x04)
{
    // Numbers go low byte first: 78 56 34 12 is 12345678, and 56 36 is 0x3656, whose three groups
    // of five bits, 13, 18 and 22, are the letters M, R and V. With the version and the five bytes
    // after it the header is 15 bytes long, which is where the records start.
    QByteArray t = hex("08 05 72 78 56 34 12 56 36");
    t += char(version);
    t += hex("02 01 00 00 00");
    return t + records;
}

// Holds the state as it stands after the record, next to the result, so that a test can check
// both.
struct Decoded
{
    RecordResult result;
    DecoderState state;
};

// The state is taken by value, so a caller's state stays as it was. The default is meter type 0
// with no carried text.
Decoded decode(const QByteArray &record, DecoderState state = {0, {}})
{
    Decoded d;
    d.result = DecodeMBusRecord(record, 0, state);
    // Has to follow the decoding, which changes the state in place.
    d.state = state;
    return d;
}

} // namespace

TEST(MBusValues, Readers)
{
    // Four bytes are read as a signed number, while two bytes and one byte are unsigned: FE FF is
    // 65534, not -2.
    EXPECT_EQ(GetMBusInt(hex("FEFFFFFF"), 0, 4), -2);
    EXPECT_EQ(GetMBusInt(hex("FEFF"), 0, 2), 65534);
    EXPECT_EQ(GetMBusInt(hex("FF"), 0, 1), 255);
    // Text is sent last character first, so 31 32 33 reads "321".
    EXPECT_EQ(GetMBusAscii(hex("313233"), 0, 3), "321");
    EXPECT_EQ(GetMBusAscii(hex("31"), 0, 0), "");
    // 1E is minute 30 and 0C hour 12. The low five bits of 85 are day 5 and its top three are 4;
    // 1A holds month 10 in its low half and 1 in its high half, so the year is 1 * 8 + 4 = 12.
    EXPECT_EQ(DecodeMBusTypeF(hex("1E0C851A"), 0), "12:30 05-10-12");
    // The same stamp with the top bit of the first byte set, which marks the time as invalid: all
    // fields come out as zeros.
    EXPECT_EQ(DecodeMBusTypeF(hex("9E0C851A"), 0), "00:00 00-00-00");
    EXPECT_EQ(DecodeMBusTypeG(hex("851A"), 0), "05-10-12");
    EXPECT_EQ(DecodeMBusTypeJ(hex("051E0C"), 0), "12:30:05");
}

TEST(MBusValues, Masks)
{
    struct Case
    {
        // The value is a whole number and decimals says where its point goes, so 12345 with 2 is
        // 123.45. The mask gives the least width: 123 in "00" is not cut, the sign stands before
        // the padding, and 5 with one decimal fills "000.00" as 000.50.
        qint64 value;
        int decimals;
        const char *mask;
        const char *text;
    } cases[] = {
        {12345, 2, "000000.00", "000123.45"},
        {-150, 2, "000000.00", "-000001.50"},
        {-1, 3, "00000.000", "-00000.001"},
        {7, 0, "00", "07"},
        {123, 0, "00", "123"},
        {0, 0, "0", "0"},
        {1234567890123LL, 2, "000000.00", "12345678901.23"},
        {5, 1, "000.00", "000.50"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatMask(c.value, c.decimals, c.mask), c.text) << c.text;
}

TEST(MBusValues, DecimalPointWhateverTheLocale)
{
    // Keeps the default locale, which holds for the whole process, so that later tests do not run
    // with the Polish one and its decimal comma.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Polish, QLocale::Poland));
    EXPECT_EQ(decode(hex("04 04 39300000")).result.text, "0.8.0(000123.45)\r\n");
    QLocale::setDefault(before);
}

TEST(MBusRecords, TableHasEveryKeyOnce)
{
    const auto &table = recordTable();
    EXPECT_EQ(table.size(), 1191);
    QSet<QByteArray> keys;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        // The key a row is filed under and the key stored in the row must agree.
        EXPECT_EQ(it.key(), it->key);
        EXPECT_GE(it.key().size(), 2);
        EXPECT_LE(it.key().size(), 6);
        keys.insert(it.key());
        // Every scaled value has exactly as many decimals as its mask.
        for (const Rendering &r : it->variants) {
            // A rendering without a mask prints no scaled number, so it has no decimals to
            // compare.
            if (!r.mask)
                continue;
            const char *point = strchr(r.mask, '.');
            // Counts the characters behind the point: "000000.00" needs decimals 2, and a mask
            // without a point needs 0. A mismatch would print padded or misplaced digits.
            EXPECT_EQ(point ? int(strlen(point + 1)) : 0, r.decimals) << it.key().toHex().constData();
        }
    }
    EXPECT_EQ(keys.size(), 1191);
}

TEST(MBusRecords, StorageChains)
{
    // The arguments start with storage, tariff and unit; the last is the data field. The lowest
    // storage bit goes into bit 6 of the first byte. Each extension byte then takes four storage
    // bits, two tariff bits and one unit bit, and the top bit says that another byte follows.
    EXPECT_EQ(storageChain(0, 0, 0, 0, 4), hex("04"));
    EXPECT_EQ(storageChain(0, 0, 1, 0, 4), hex("8440"));
    EXPECT_EQ(storageChain(0, 3, 0, 0, 4), hex("8430"));
    // Tariff 4 is binary 100, and its two low bits are 0. The first extension byte therefore holds
    // just the unit bit and the follow-on bit, C0, and the second holds the remaining 1 as 10.
    EXPECT_EQ(storageChain(0, 4, 1, 0, 4), hex("84C010"));
    EXPECT_EQ(storageChain(1, 0, 0, 0, 4), hex("44"));
    EXPECT_EQ(storageChain(1, 1, 0, 0, 4), hex("C410"));
    EXPECT_EQ(storageChain(2, 1, 0, 0, 4), hex("8411"));
    // Storage 12 has lowest bit 0, so the first byte stays 84, and the rest, 12 / 2 = 6, goes into
    // the extension byte.
    EXPECT_EQ(storageChain(12, 0, 0, 0, 4), hex("8406"));
    EXPECT_EQ(storageChain(3, 0, 0, 0, 4), hex("C401"));
}

// Each family's first and last keys, and the listed rows, with a value after them.
TEST(MBusRecords, FamiliesFirstAndLastKeys)
{
    const QByteArray stamp = "12:30 05-10-12";
    struct Case
    {
        const char *record;
        // What this one record adds. Some records only open a line, ending in ";" or ":", and
        // others only close it, so these texts are not all whole lines.
        const char *text;
    } cases[] = {
        // family 1
        {"04 04 39300000", "0.8.0(000123.45)\r\n"},
        {"04 03 39300000", "0.8.0(00012.345)\r\n"},
        {"04 02 39300000", "0.8.0(0001.2345)\r\n"},
        {"84 C0 10 FF 05 FFFFFFFF", "3.8.4(-00000.001)\r\n"},
        {"C4 10 04 39300000", "0.8.1.01(12:30 05-10-12;000123.45)\r\n"},
        {"84 C6 10 FF 04 01000000", "3.8.4.12(12:30 05-10-12;0000.0001)\r\n"},
        {"04 AC FF 16 01000000", "0.2.1(000000.01)\r\n"},
        {"84 06 AA FF 16 01000000", "0.2.1.12(12:30 05-10-12;0000.0001)\r\n"},
        {"04 FF 86 FF 16 02000000", "2.2.1(000000.02)\r\n"},
        {"84 06 FF 84 FF 16 02000000", "2.2.1.12(12:30 05-10-12;0000.0002)\r\n"},
        {"04 84 FF 33 64000000", "99.8.0(000001.00)\r\n"},
        {"04 82 FF 33 64000000", "99.8.0(0000.0100)\r\n"},
        // family 3
        {"14 ED FF 01 1E0C851A", "0.6.1(12:30 05-10-12;"},
        {"94 46 ED FF 03 1E0C851A", "1.6.7.12(12:30 05-10-12;"},
        {"12 AC FF 01 7B00", "001.23)\r\n"},
        {"92 46 AA FF 03 7B00", "0.0123)\r\n"},
        // family 4
        {"02 FF 17 0700", "93(0007)\r\n"},
        {"82 06 FF 17 0700", "93.12(0007)\r\n"},
        // family 6
        {"0D FF 29 03 333231", "112.1(123)\r\n"},
        {"0D FF 2D 00", "112.5()\r\n"},
        {"0D FF 41 02 4241", "28.1.01(AB)\r\n"},
        {"0D FF 59 01 5A", "28.1.25(Z)\r\n"},
        // family 7
        {"01 FF 20 0A", "110.0(0A)\r\n"},
        {"01 FF 27 FF", "110.7(FF)\r\n"},
        // single registers
        {"0D FD 0C 02 3231", "27.(12)\r\n"},
        {"0D FD 11 08 3837363534333231", "0.0.0(12345678)\r\n"},
        {"02 6C 851A", "29.(05-10-12)\r\n"},
        {"03 6D 051E0C", "28.(12:30:05)\r\n"},
        {"02 FF 0C 3930", "97.6.0(123.45)\r\n"},
        {"02 FD 60 0700", "101(0007)\r\n"},
        {"01 FF 34 C8", "199(200)\r\n"},
        {"02 FF 30 0100", "0.1.(0001)\r\n"},
        {"04 ED FF 31 1E0C851A", "70(12:30 05-10-12)\r\n"},
        {"01 FF 35 05", "0.44.(05)\r\n"},
        {"01 FF 36 05", "0.43.(05)\r\n"},
        {"02 FF 18 0500", "103.3(0.05)\r\n"},
        {"02 AC FF 14 7B00", "103.2(001.23)\r\n"},
        {"02 AA FF 14 7B00", "103.2(0.0123)\r\n"},
        // line groups
        {"01 FF 0D 03", "0.4.(03:"},
        {"82 40 FF 88 FF 0E 0100", "0.0001)\r\n"},
        {"02 AC FF 0F 0100", "0.4.1(000.01;"},
        {"04 ED FF 12 1E0C851A", "90(12:30 05-10-12;"},
        {"02 FF 13 0700", "00007)\r\n"},
        {"02 AD FF 01 0F00", "107( 001.5;"},
        {"82 40 FF 8B FF 00 0F00", "-001.5)\r\n"},
    };
    for (const Case &c : cases) {
        const Decoded d = decode(hex(c.record), {0, stamp});
        EXPECT_EQ(d.result.status, RecordResult::Decoded) << c.record;
        EXPECT_EQ(d.result.text, QByteArray(c.text)) << c.record;
        // The decoder must stop exactly at the record's end, as a telegram is read on from there.
        // Records with text have a length byte before it, and a length of 0 gives empty brackets,
        // as in 112.5().
        EXPECT_EQ(d.result.next, hex(c.record).size()) << c.record;
    }
}

TEST(MBusRecords, StateRecords)
{
    // A storage's stamp, the date of 102.x and the flags replace the carried text.
    EXPECT_EQ(decode(hex("44 6D 1E0C851A")).state.temp, "12:30 05-10-12");
    EXPECT_EQ(decode(hex("84 06 6D 1E0C851A")).state.temp, "12:30 05-10-12");
    EXPECT_EQ(decode(hex("02 EC FF 10 851A")).state.temp, "05-10-12");
    // The date comes from the carried text and the time from this record, so the record with the
    // date has to be decoded first.
    EXPECT_EQ(decode(hex("03 ED FF 11 051E0C"), {0, "05-10-12"}).result.text, "102.2(12:30:05 05-10-12)\r\n");
    // 1F sets bits 0 to 4: the three low bits print as 1;1;1; and bits 3 and 4 together give the
    // x. With both clear, as in 07, the ending is 0.
    EXPECT_EQ(decode(hex("01 FF 32 1F")).state.temp, "1;1;1;x");
    EXPECT_EQ(decode(hex("01 FF 32 07")).state.temp, "1;1;1;0");
    EXPECT_EQ(decode(hex("01 FF 32 0A")).state.temp, "0;1;0;"); // one of bits 3 and 4: no ending
    // Type 1 carries a single flag. Type 2 carries none, and its old text is emptied rather than
    // kept.
    EXPECT_EQ(decode(hex("01 FF 32 01"), {1, "old"}).state.temp, "1");
    EXPECT_EQ(decode(hex("01 FF 32 01"), {2, "old"}).state.temp, "");
    // The skipped byte, storages 0 to 12.
    for (const char *record : {"01 FF 15 99", "41 FF 15 99", "81 06 FF 15 99"}) {
        const Decoded skip = decode(hex(record), {0, "kept"});
        EXPECT_EQ(skip.result.status, RecordResult::Decoded);
        // A skipped record still has to move the position on past its value byte, or the following
        // record would be read from the wrong place.
        EXPECT_EQ(skip.result.next, hex(record).size());
        EXPECT_EQ(skip.result.text, "");
        EXPECT_EQ(skip.state.temp, "kept");
    }
    // The meter number.
    const Decoded number = decode(hex("0D FF 38 08 3837363534333231"));
    // The number is handed over in its own field and adds nothing to the text, unlike the key FD
    // 11, which prints its text as 0.0.0.
    EXPECT_TRUE(number.result.meterNumber);
    EXPECT_EQ(number.result.meterNo, "12345678");
    EXPECT_EQ(number.result.text, "");
}

TEST(MBusRecords, StampIsWhateverCameLast)
{
    // A stamped line reads the carried text as it stands, even a stamp of another storage.
    DecoderState s{0, {}};
    // The first record is for storage 2 (84 01) and the second for storage 1 (C4 10), yet the
    // second prints the stamp of the first.
    const QByteArray t = hex("84 01 6D 1E0C851A C4 10 04 39300000");
    DecodeMBusRecord(t, 0, s);
    // The first record takes 7 bytes, three of key and four of stamp, so the second starts at 7.
    EXPECT_EQ(DecodeMBusRecord(t, 7, s).text, "0.8.1.01(12:30 05-10-12;000123.45)\r\n");
}

TEST(MBusRecords, TypeDependentRows)
{
    // The same bytes, 7B 00 = 123, print by meter type: type 0 shows no decimals and leaves the
    // line open for more values, type 1 shows three decimals and closes it.
    EXPECT_EQ(decode(hex("02 AB FF 01 7B00"), {0, {}}).result.text, "107( 0123;");
    EXPECT_EQ(decode(hex("02 AB FF 01 7B00"), {1, {}}).result.text, "107( 00.123)\r\n");
    // The 40 in the chain marks unit 1, and the row for it puts a minus before a positive value.
    EXPECT_EQ(decode(hex("82 40 FF 89 FF 01 7B00"), {1, {}}).result.text, "109(-00.123)\r\n");
    EXPECT_EQ(decode(hex("02 FD DA FF 01 3930"), {0, {}}).result.text, "97.4.4(123.45;");
    EXPECT_EQ(decode(hex("02 FD DA FF 01 3930"), {1, {}}).result.text, "97.4.4(123.45)\r\n");
    // D8 59 is 0x59D8 = 23000, printed as 230.00. The flag that type 1 carried from an earlier
    // record goes behind it.
    EXPECT_EQ(decode(hex("02 FD C7 FF 01 D859"), {1, "1"}).result.text, "97.5.6(230.00;1)\r\n");
    // A key can be in the table and still have no rendering for a meter type; that counts as an
    // unknown key.
    for (int type : {2, 3, -1}) {
        const Decoded d = decode(hex("02 AB FF 01 7B00"), {type, {}});
        EXPECT_EQ(d.result.status, RecordResult::UnknownKey);
        EXPECT_EQ(d.result.next, 0);
    }
}

TEST(MBusRecords, UnknownAndTruncated)
{
    // Keys are matched byte for byte: 84 00 04 also means storage 0, but it is not the key 04. 84
    // 07 would be storage 14, beyond the listed 12.
    for (const char *record : {"84 00 04 01000000", "84 07 04 01000000", "05 FF 99 01000000"}) {
        const Decoded d = decode(hex(record));
        EXPECT_EQ(d.result.status, RecordResult::UnknownKey) << record;
        EXPECT_EQ(d.result.next, 0) << record;
    }
    // Chains and values that run past the end; nothing is read beyond the bytes given.
    for (const char *record :
         {"0F", "84", "84 C0", "04 FF", "04 04 393000", "0D FF 29 05 3132", "0D FF 38"}) {
        const QByteArray bytes = hex(record);
        DecoderState s{0, {}};
        // The view ends with the last given byte, so the decoder must check the length before it
        // reads each part of the chain, the length byte and the value.
        const RecordResult r = DecodeMBusRecord(QByteArrayView(bytes.constData(), bytes.size()), 0, s);
        EXPECT_EQ(r.status, RecordResult::Truncated) << record;
        EXPECT_EQ(r.next, 0) << record;
    }
}

TEST(MBusRecords, LargeEnergiesDoNotOverflow)
{
    // 2,147,483,647 at resolution 10 Wh is 21,474,836.47 kWh.
    EXPECT_EQ(decode(hex("04 04 FFFFFF7F")).result.text, "0.8.0(21474836.47)\r\n");
    // The smallest 32-bit number has no positive counterpart in 32 bits, so its sign has to be
    // split off in a wider type.
    EXPECT_EQ(decode(hex("04 04 00000080")).result.text, "0.8.0(-21474836.48)\r\n");
}

TEST(MBusTelegram, Header)
{
    struct Case
    {
        // The top two bits give the meter type and the low six, plus one, the second part of the
        // version: 0x45 is type 1 and 5 + 1 = 06, 0x3F is type 0 and 63 + 1 = 64. Type 2 gets no
        // version text.
        quint8 version;
        int type;
        const char *ver;
    } cases[] = {{0x45, 1, "02.06"}, {0x00, 0, "03.01"}, {0x3F, 0, "03.64"}, {0x85, 2, ""}};
    for (const Case &c : cases) {
        const auto h = readTelegramHeader(telegram({}, c.version));
        ASSERT_TRUE(h);
        EXPECT_EQ(h->meterType, c.type);
        EXPECT_EQ(h->meterVer, c.ver);
        EXPECT_EQ(h->extAddr, "12345678");
        EXPECT_EQ(h->producent, "MRV");
    }
    QByteArray other = telegram({});
    other[7] = 0x36;
    other[8] = 0x56;
    EXPECT_EQ(readTelegramHeader(other)->producent, "???");
    // One byte short of the 15-byte header, so there is no result at all.
    EXPECT_FALSE(readTelegramHeader(telegram({}).left(14)));
}

TEST(MBusTelegram, LastTelegramByWhereTheRecordsEnd)
{
    struct Case
    {
        QByteArray records;
        // True where the records run exactly to the end of the telegram. A 1F, the M-Bus mark for
        // more records to follow, or a 0F stops the reading early and makes it false, though the
        // telegram still counts as decoded.
        bool last;
        const char *text;
    } cases[] = {
        {{}, true, ""},
        {hex("1F"), false, ""},
        {hex("0F0F"), false, ""},
        {hex("04 04 39300000"), true, "0.8.0(000123.45)\r\n"},
        {hex("04 04 39300000 1F"), false, "0.8.0(000123.45)\r\n"},
    };
    for (const Case &c : cases) {
        const TelegramResult r = decodeTelegram(telegram(c.records), {0, {}});
        EXPECT_TRUE(r.decoded);
        EXPECT_EQ(r.last, c.last) << c.records.toHex().constData();
        EXPECT_EQ(r.text, c.text);
    }
}

TEST(MBusTelegram, AbandonedTelegramKeepsNothing)
{
    // The fourth record's key is not in the table: the telegram is abandoned at once.
    const QByteArray t = telegram(hex("01 FF 32 1F 04 04 39300000 04 03 39300000 05 FF 99 00000000"));
    const TelegramResult r = decodeTelegram(t, {0, "before"});
    EXPECT_FALSE(r.decoded);
    EXPECT_FALSE(r.last);
    EXPECT_EQ(r.failure, RecordResult::UnknownKey);
    // The 15 bytes of the header, then the three good records of 4, 6 and 6 bytes: the position is
    // the start of the failing record, 31.
    EXPECT_EQ(r.stoppedAt, 15 + 4 + 6 + 6);
    // 99 has its top bit set, so the 00 after it still belongs to the key.
    EXPECT_EQ(r.failedKey, hex("05FF9900"));
    EXPECT_EQ(r.text, "");
    // The first record had already set the flags text, so the caller's state comes back as it was
    // before the telegram, and the two finished lines are dropped too.
    EXPECT_EQ(r.state.temp, "before");

    // Shorter than the header, a chain or a text running past the end.
    for (const QByteArray &bad :
         {telegram({}).left(10), telegram(hex("84 C0 80")), telegram(hex("0D FF 38 09 3132"))}) {
        const TelegramResult b = decodeTelegram(bad, {0, {}});
        EXPECT_FALSE(b.decoded);
        EXPECT_EQ(b.failure, RecordResult::Truncated);
    }
}

TEST(MBusTelegram, WorkedGroups)
{
    struct Case
    {
        int type;
        // Order matters within a group: the record that opens a line, the values, then the one
        // that closes it. In the group of type 0 with 230.00, the flags come first but are printed
        // last, when the third value closes the line.
        const char *records;
        const char *text;
    } cases[] = {
        {0, "14 ED FF 01 1E0C851A 12 AC FF 01 7B00", "0.6.1(12:30 05-10-12;001.23)\r\n"},
        {0, "44 6D 1E0C851A C4 10 04 39300000", "0.8.1.01(12:30 05-10-12;000123.45)\r\n"},
        {0, "02 AB FF 01 7B00 02 AB FF 02 C801 02 AB FF 03 1503 02 AB FF 00 5805",
         "107( 0123; 0456; 0789; 1368)\r\n"},
        {1, "02 AB FF 01 7B00", "107( 00.123)\r\n"},
        {0, "01 FF 32 1F 02 FD C7 FF 01 D859 02 FD C7 FF 02 E259 02 FD C7 FF 03 EC59",
         "97.5.6(230.00;230.10;230.20;1;1;1;x)\r\n"},
        {0, "01 FF 0D 02 02 AC FF 0E 0100 82 40 AC FF 0E 0200 02 FF 8A FF 0E 0300 82 40 FF 8A FF 0E 0400",
         "0.4.(02:000.01;000.02;000.03;000.04)\r\n"},
        {0, "02 EC FF 10 851A 03 ED FF 10 051E0C", "102.1(12:30:05 05-10-12)\r\n"},
        // A line start whose end never comes leaves the line open for the next record's text.
        {0, "14 ED FF 01 1E0C851A 04 04 39300000", "0.6.1(12:30 05-10-12;0.8.0(000123.45)\r\n"},
    };
    for (const Case &c : cases) {
        // Starts with an empty carried text, so a stamp or flag in the output can come only from
        // the group itself.
        const TelegramResult r = decodeTelegram(telegram(hex(c.records)), {c.type, {}});
        EXPECT_TRUE(r.decoded) << c.records;
        EXPECT_EQ(r.text, QByteArray(c.text)) << c.records;
    }
}

TEST(MBusTelegram, MeterNumberGivesTheIdentification)
{
    const TelegramResult r = decodeTelegram(telegram(hex("0D FF 38 08 3837363534333231")), {0, {}});
    // Ends the test if there is no number, because the next line reads it.
    ASSERT_TRUE(r.meterNo);
    EXPECT_EQ(*r.meterNo, "12345678");
    // The meter type picks the model, xRU for 0 and xGUN for 1, and the speed picks the digit
    // behind "/MRV": 9600 gives 5 and 2400 gives 3.
    const MBusIdentity id = makeMBusHeader("12345678", 0, "03.05", 9600);
    EXPECT_EQ(id.header, "/MRV5xRU-12345678-VP03.05*\r\n");
    EXPECT_EQ(id.model, "xRU");
    EXPECT_EQ(makeMBusHeader("1", 1, "02.06", 2400).header, "/MRV3xGUN-1-VP02.06*\r\n");
    EXPECT_EQ(makeMBusHeader("1", 0, "03.01", 19200).header.left(5), "/MRV4");
    // Type 2 has no model, so the header ends after the speed digit and leaves out number and
    // version.
    EXPECT_EQ(makeMBusHeader("1", 2, "", 300).header, "/MRV0");
    EXPECT_EQ(makeMBusHeader("1", 2, "", 300).model, "");
}

TEST(MBusFrames, ExactBytes)
{
    struct Case
    {
        QByteArray frame;
        // The byte before the closing 16 is the low byte of the sum from the control byte on: 53 +
        // 05 + 50 + 09 = B1. In long frames the length, given twice, counts those same bytes.
        // Addresses go low pair first, so 00123456 is sent as 56 34 12 00.
        const char *bytes;
    } cases[] = {
        {sndNke(5), "10 40 05 45 16"},
        {reqUd2(5, true), "10 7B 05 80 16"},
        {reqUd2(5, false), "10 5B 05 60 16"},
        {applicationReset(5, 0x09), "68 04 04 68 53 05 50 09 B1 16"},
        {applicationReset(5, 0x50), "68 04 04 68 53 05 50 50 F8 16"},
        {applicationReset(5, 0x40), "68 04 04 68 53 05 50 40 E8 16"},
        {*selectBySecondaryAddress("00123456"), "68 0B 0B 68 53 FD 52 56 34 12 00 56 36 FF 02 CB 16"},
        // Wildcard digits F match any digit of the meter's address.
        {*selectBySecondaryAddress("1234FFFF"), "68 0B 0B 68 53 FD 52 FF FF 34 12 56 36 FF 02 73 16"},
        {setPrimaryAddressFrame(1, 5), "68 06 06 68 53 01 51 01 7A 05 25 16"},
        {*setSecondaryAddressFrame(0xFD, 12345678), "68 09 09 68 53 FD 51 0C 79 78 56 34 12 3A 16"},
        {*setSecondaryAddressFrame(0xFD, 42), "68 09 09 68 53 FD 51 0C 79 42 00 00 00 68 16"},
        {*setSpeedFrame(0, 2400), "68 03 03 68 53 00 BB 0E 16"},
        {setDateTimeFrame(0xFF, QDateTime(QDate(2024, 3, 15), QTime(13, 45, 30))),
         "68 0C 0C 68 53 FF 51 02 6C 0F 33 03 6D 1E 2D 0D 1B 16"},
        {tableFrame(2), "68 04 04 68 53 FF 50 02 A4 16"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.frame.toHex(' ').toUpper(), QByteArray(c.bytes)) << c.bytes;
}

TEST(MBusFrames, Refusals)
{
    EXPECT_FALSE(setSpeedFrame(0, 19200));
    EXPECT_FALSE(setSpeedFrame(0, 0));
    EXPECT_FALSE(setSecondaryAddressFrame(0, -1));
    // The frame has room for eight decimal digits, so 99999999 is the largest number it takes.
    EXPECT_FALSE(setSecondaryAddressFrame(0, 100000000));
    EXPECT_TRUE(setSecondaryAddressFrame(0, 99999999));
    // The frame builder wants exactly eight characters and does not pad; secondaryAddress below
    // brings shorter input to that form.
    EXPECT_FALSE(selectBySecondaryAddress("1234567"));
    EXPECT_FALSE(selectBySecondaryAddress("1234567A"));
    EXPECT_FALSE(selectBySecondaryAddress("1234567f")); // the text as normalised has upper-case F
    struct Case
    {
        // Plain digits from 0 to 250 are taken. A blank, a sign, a letter or the zeros of "0005"
        // lead to a refusal, even where the number itself would fit.
        const char *text;
        int address; // -1: refused
    } cases[] = {{"0", 0}, {"5", 5},   {"250", 250}, {"251", -1}, {"253", -1},  {"255", -1},
                 {"", -1}, {"5a", -1}, {" 5", -1},   {"-1", -1},  {"0005", -1}, {"1000", -1}};
    for (const Case &c : cases) {
        const auto a = primaryAddress(c.text);
        EXPECT_EQ(a ? int(*a) : -1, c.address) << c.text;
    }
    // Short input is filled with zeros on the left up to eight characters, and a lower-case f
    // becomes the wildcard F.
    EXPECT_EQ(*secondaryAddress("123456"), "00123456");
    EXPECT_EQ(*secondaryAddress("12ffFF"), "0012FFFF");
    EXPECT_EQ(*secondaryAddress("FFFFFFFF"), "FFFFFFFF");
    EXPECT_FALSE(secondaryAddress("123456789"));
    EXPECT_FALSE(secondaryAddress("12x"));
    EXPECT_FALSE(secondaryAddress("12A4")); // a hexadecimal digit that is no wildcard
    EXPECT_FALSE(secondaryAddress("FFFFFFFFF"));
}

// The text of the whole corpus (every key of the table five times, with zero, largest, negative
// and invalid values) for each meter type, pinned byte for byte: what the decoder writes, where
// it stops, what it carries on and the meter number, as the decoder has always written them.
TEST(MBusDecoder, TheCorpusTextIsPinned)
{
    const mbustest::MBusCorpus corpus = mbustest::makeMBusCorpus();
    // Both counts are asserted before the hashes, since the pinned values below mean nothing for a
    // corpus of another size.
    ASSERT_EQ(corpus.records, 5 * recordTable().size());
    ASSERT_EQ(corpus.telegrams.size(), 205);
    struct Pin
    {
        int meterType;
        int decoded;
        qint64 textBytes;
        const char *sha256;
    } pins[] = {
        {0, 205, 155570, "23fd6f8ba3a02d967308a495189ce58e4970c721c5edb326c5310dfa5e234cc7"},
        {1, 205, 155708, "290c8ca64b057b559ffc55e7039b8faf6c2dbedd692c40936399b7e335c415da"},
        {2, 188, 148744, "5b18151f9f8aa4e2f342b1af788c0435ad8f04a3c589e71853fed3276692f84c"},
    };
    for (const Pin &p : pins) {
        SCOPED_TRACE(p.meterType);
        QCryptographicHash h(QCryptographicHash::Sha256);
        // Starts empty for each meter type and then runs through the telegrams, so their order in
        // the corpus is part of the pinned result.
        DecoderState carried{p.meterType, {}};
        qint64 textBytes = 0;
        int decoded = 0;
        for (const QByteArray &t : corpus.telegrams) {
            const TelegramResult r = decodeTelegram(t, carried);
            // The marks between the fields keep a change in one from being hidden by its
            // neighbour, and a missing meter number is written as "-".
            h.addData(QByteArray::number(r.decoded) + QByteArray::number(r.last) +
                      QByteArray::number(int(r.failure)) + ":" + QByteArray::number(r.stoppedAt) + ":" +
                      r.failedKey.toHex() + "|" + r.text + "|" + r.meterNo.value_or("-") + "|" +
                      r.state.temp + "\n");
            textBytes += r.text.size();
            decoded += r.decoded;
            // An abandoned telegram hands nothing on; the next one starts from the state of the
            // last that was decoded.
            if (r.decoded)
                carried = r.state;
        }
        // The count and the byte total are compared besides the hash, as they show what kind of
        // change happened: type 2 decodes 188 of the 205 telegrams, so 17 are abandoned.
        EXPECT_EQ(decoded, p.decoded);
        EXPECT_EQ(textBytes, p.textBytes);
        EXPECT_EQ(h.result().toHex(), QByteArray(p.sha256));
    }
}
