/*
 * Pins the binary layout of the module's records, which differs in places between the builds XJ
 * and KX. encodeRecord and decodeRecord turn a record into its byte image and back, setBlockImage
 * does the decoding by block number, and blockOfState ties the steps of an exchange to those
 * blocks. Further checks cover the order of steps in a configuration write and the masking of
 * passwords and PINs in payloads and frames.
 */
#include "gsmcfg/protocol/gsm_frame.h"
#include "gsmcfg/protocol/gsm_records.h"

#include <gtest/gtest.h>

using namespace gsm;

TEST(GsmRecords, SizesInBothBuilds)
{
    struct Row
    {
        const char *name;
        int xj, kx, actualXj, actualKx;
    };
    // Two records have different expected sizes in the two builds: TGSMConfig103 grows from 59 to
    // 61 bytes and TGSMNTP from 69 to 72. TGSMLogEntries is five entries of 42 bytes.
    const Row rows[] = {
        {"TGSMVersion", 39, 39, recordSize<TGSMVersion>(Build::XJ), recordSize<TGSMVersion>(Build::KX)},
        {"TGSMStatus", 86, 86, recordSize<TGSMStatus>(Build::XJ), recordSize<TGSMStatus>(Build::KX)},
        {"TGSMToken", 13, 13, recordSize<TGSMToken>(Build::XJ), recordSize<TGSMToken>(Build::KX)},
        {"TGSMConfig", 58, 58, recordSize<TGSMConfig>(Build::XJ), recordSize<TGSMConfig>(Build::XJ)},
        {"TGSMConfig103", 59, 61, recordSize<TGSMConfig103>(Build::XJ), recordSize<TGSMConfig103>(Build::KX)},
        {"TGSMAPN", 73, 73, recordSize<TGSMAPN>(Build::XJ), recordSize<TGSMAPN>(Build::KX)},
        {"TGSMTCPPort", 8, 8, recordSize<TGSMTCPPort>(Build::XJ), recordSize<TGSMTCPPort>(Build::KX)},
        {"TGSMSecurity", 37, 37, recordSize<TGSMSecurity>(Build::XJ), recordSize<TGSMSecurity>(Build::KX)},
        {"TGSMHarm", 4, 4, recordSize<TGSMHarm>(Build::XJ), recordSize<TGSMHarm>(Build::KX)},
        {"TGSMPING", 135, 135, recordSize<TGSMPING>(Build::XJ), recordSize<TGSMPING>(Build::KX)},
        {"TGSMPhonebook", 136, 136, recordSize<TGSMPhonebook>(Build::XJ),
         recordSize<TGSMPhonebook>(Build::KX)},
        {"TGSMIPBook", 21, 21, recordSize<TGSMIPBook>(Build::XJ), recordSize<TGSMIPBook>(Build::KX)},
        {"TGSMPeriod", 4, 4, recordSize<TGSMPeriod>(Build::XJ), recordSize<TGSMPeriod>(Build::KX)},
        {"TGSMNTP", 69, 72, recordSize<TGSMNTP>(Build::XJ), recordSize<TGSMNTP>(Build::KX)},
        {"TGSMREST", 240, 240, recordSize<TGSMREST>(Build::XJ), recordSize<TGSMREST>(Build::KX)},
        {"TGSMRestart", 3, 3, recordSize<TGSMRestart>(Build::XJ), recordSize<TGSMRestart>(Build::KX)},
        {"TGSMSerial", 9, 9, recordSize<TGSMSerial>(Build::XJ), recordSize<TGSMSerial>(Build::KX)},
        {"TGSMPhone", 16, 16, recordSize<TGSMPhone>(Build::XJ), recordSize<TGSMPhone>(Build::KX)},
        {"TGSMLogEntry", 42, 42, recordSize<TGSMLogEntry>(Build::XJ), recordSize<TGSMLogEntry>(Build::KX)},
        {"TGSMLogEntries", 210, 210, recordSize<TGSMLogEntries>(Build::XJ),
         recordSize<TGSMLogEntries>(Build::KX)},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(r.actualXj, r.xj) << r.name;
        EXPECT_EQ(r.actualKx, r.kx) << r.name;
    }
}

TEST(GsmRecords, TheWritableBlocksMakeTheConfigurationFileSizes)
{
    struct Case
    {
        Build build;
        int fw, total;
    };
    // Firmware 102 has the 58-byte TGSMConfig and 103 the 59-byte TGSMConfig103, hence 788 and
    // 789. KX adds 2 bytes there and 3 in TGSMNTP: 789 + 5 = 794.
    for (const Case &c : {Case{Build::XJ, 102, 788}, Case{Build::XJ, 103, 789}, Case{Build::KX, 1200, 794}}) {
        int total = 0;
        for (quint8 b = blkConfig; b <= blkRestart; ++b)
            total += blockSize(b, c.build, c.fw);
        EXPECT_EQ(total, c.total) << c.fw;
    }
}

TEST(GsmRecords, FieldLayouts)
{
    TGSMTCPPort ports{2222, 10080, 512, 100};
    // Numbers are stored low byte first: 2222 is 0x08AE and becomes AE 08.
    EXPECT_EQ(encodeRecord(ports, Build::XJ), QByteArray::fromHex("AE08602700026400"));

    TGSMNTP ntp;
    ntp.GMTHours = -12;
    ntp.Port = 123;
    const QByteArray kx = encodeRecord(ntp, Build::KX);
    // -12 is F4 in two's complement. The cast is needed because a plain char may be signed and
    // would then not equal 0xF4.
    EXPECT_EQ(static_cast<quint8>(kx[70]), 0xF4);
    EXPECT_EQ(static_cast<quint8>(kx[66]), 123);
    TGSMNTP back;
    ASSERT_TRUE(decodeRecord(back, kx, Build::KX));
    EXPECT_EQ(back.GMTHours, -12);
    // Port starts one byte earlier in XJ, at 65 instead of 66.
    EXPECT_EQ(static_cast<quint8>(encodeRecord(ntp, Build::XJ)[65]), 123);

    TGSMConfig103 cfg;
    cfg.MeterBaudSpeed = 9600;
    setFieldText(cfg.PIN, QStringLiteral("1234"));
    EXPECT_EQ(encodeRecord(cfg, Build::KX).mid(3, 2), QByteArray::fromHex("8025"));
    // The two baud bytes at offset 3 push the later text fields back in KX, so PIN starts at 36
    // there and at 34 in XJ.
    EXPECT_EQ(encodeRecord(cfg, Build::KX).mid(36, 4), QByteArray("1234"));
    EXPECT_EQ(encodeRecord(cfg, Build::XJ).mid(34, 4), QByteArray("1234"));
}

TEST(GsmRecords, TextFields)
{
    TGSMConfig103 cfg;
    setFieldText(cfg.ObjectName, QString(30, u'A'));
    setFieldText(cfg.PIN, QStringLiteral("12345678"));
    QByteArray image = encodeRecord(cfg, Build::XJ);
    // ObjectName starts at 3 and is 31 bytes wide, so 30 letters leave its last byte zero.
    EXPECT_EQ(image[3 + 30], '\0');

    // A full-width text has no terminating zero and must not run into the next field.
    image.replace(3, 31, QByteArray(31, 'B'));
    TGSMConfig103 back;
    ASSERT_TRUE(decodeRecord(back, image, Build::XJ));
    EXPECT_EQ(fieldBytes(back.ObjectName), QByteArray(31, 'B'));
    EXPECT_EQ(fieldText(back.PIN), QStringLiteral("12345678"));

    QByteArray f = zeros(5);
    setFieldText(f, QStringLiteral("ąęółż!"));
    // Text is stored as Windows-1250, one byte per letter. Six characters meet a width of five, so
    // the exclamation mark is cut off.
    EXPECT_EQ(f, QByteArray("\xB9\xEA\xF3\xB3\xBF"));
    // Reading stops at the first zero byte and drops the leading spaces. The length 7 is passed
    // because the literal itself contains a zero.
    EXPECT_EQ(fieldText(QByteArray("  ab\0cd", 7)), QStringLiteral("ab"));
}

TEST(GsmRecords, ShortImagesAreRefused)
{
    TGSMAPN apn;
    setFieldText(apn.APNName, QStringLiteral("keep"));
    // TGSMAPN takes 73 bytes; an image one byte short is refused and leaves the record as it was.
    EXPECT_FALSE(decodeRecord(apn, QByteArray(72, 'x'), Build::XJ));
    EXPECT_EQ(fieldText(apn.APNName), QStringLiteral("keep"));
    GsmRecords r;
    EXPECT_FALSE(r.setBlockImage(blkAPN, QByteArray(72, 'x'), Build::XJ, 103));
    EXPECT_FALSE(r.setBlockImage(blkSaveConfig, QByteArray(72, 'x'), Build::XJ, 103));
}

TEST(GsmRecords, LogEntryEndMark)
{
    TGSMLogEntries e;
    QByteArray image = encodeRecord(e, Build::XJ);
    image[0] = char(0xFF);
    ASSERT_TRUE(decodeRecord(e, image, Build::XJ));
    // Stat has to read as unsigned, 255 and not -1, or a comparison with the 0xFF mark would fail.
    EXPECT_EQ(e.Entries[0].Stat, 0xFF);
}

TEST(GsmRecords, StatesAndBlocks)
{
    // The tests build lists of steps by counting from one state to another, so a state inserted or
    // moved within such a range would change what is sent.
    EXPECT_EQ(int(msReadSerial), 16);
    EXPECT_EQ(int(msWriteSerial), 29);
    EXPECT_EQ(int(msReadLog), 37);
    EXPECT_EQ(int(msClearLog), 39);
    EXPECT_EQ(blockOfState(msReadVersion), blkVersion);
    EXPECT_EQ(blockOfState(msReadSerial), blkSerial);
    EXPECT_EQ(blockOfState(msWriteConfig), blkConfig);
    EXPECT_EQ(blockOfState(msWriteRestart), blkRestart);
    EXPECT_EQ(blockOfState(msSaveConfig), blkSaveConfig);
    EXPECT_EQ(blockOfState(msClearLog), blkClearLog);
    // A state that stands for no block gives blkNone.
    EXPECT_EQ(blockOfState(msAuthError), blkNone);
}

TEST(GsmRecords, SecretsAreMasked)
{
    TGSMSecurity sec;
    setFieldText(sec.MeterPassword, QStringLiteral("meterpass1"));
    setFieldText(sec.AuthorizationPIN, QStringLiteral("2947"));
    setFieldText(sec.RemoteConfigPassword, QStringLiteral("remote"));
    const QByteArray payload = QByteArray::fromHex("0306") + encodeRecord(sec, Build::XJ);
    const QByteArray masked = maskPayloadSecrets(payload);
    EXPECT_EQ(masked.size(), payload.size());
    EXPECT_FALSE(masked.contains("meterpass1"));
    EXPECT_FALSE(masked.contains("2947"));
    EXPECT_FALSE(masked.contains("remote"));
    EXPECT_EQ(masked.left(2), payload.left(2));

    const QByteArray login = QByteArray(1, char(cmdLogin)) + QByteArray("secret") + zeros(15);
    EXPECT_FALSE(maskPayloadSecrets(login).contains("secret"));

    // maskFrameSecrets is not told the build, yet the PIN lies two bytes further on in KX, so it
    // has to be found in both layouts. The object name must stay readable.
    for (const Build b : {Build::XJ, Build::KX}) {
        TGSMConfig103 cfg;
        setFieldText(cfg.PIN, QStringLiteral("8642"));
        setFieldText(cfg.ObjectName, QStringLiteral("Stacja"));
        const QByteArray frame = EncodeFrame(QByteArray::fromHex("0403") + encodeRecord(cfg, b), chConfig);
        const QByteArray m = maskFrameSecrets(frame);
        EXPECT_FALSE(UnstuffFrame(m).contains("8642"));
        EXPECT_TRUE(UnstuffFrame(m).contains("Stacja"));
    }
}

TEST(GsmRecords, AWriteSendsTheRecordsInBlockOrderThenClearsTheLogThenSaves)
{
    QList<TMachineState> records;
    for (int s = msWriteConfig; s <= msWriteRestart; ++s)
        records << static_cast<TMachineState>(s);
    EXPECT_EQ(configWriteSteps(false), records + QList<TMachineState>({msSaveConfig}));
    EXPECT_EQ(configWriteSteps(true), records + QList<TMachineState>({msClearLog, msSaveConfig}));
    // writeStateOf and blockOfState must undo each other here, or a step would send its record
    // under another block's number.
    for (const quint8 b : writableBlocks)
        EXPECT_EQ(blockOfState(writeStateOf(b)), b);
}
