// The file of a stopped write's values: what is written comes back as it was, and a file that is
// not whole is refused with why.
#include "kxcfg/blocks/unfinished_write_file.h"

#include "tests/support/cpu_time.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace kxcfg;

namespace {

UnfinishedWriteRecord sample()
{
    UnfinishedWriteRecord r;
    r.firmware = 105;
    r.moduleNumber = 4000000000u;
    for (const ConfigKey &k : configFileKeys()) {
        r.values.texts.append(k.kind == ConfigKind::Text ? QStringLiteral(" \"zażółć\" ")
                                                         : QStringLiteral("1"));
        r.values.numbers.append(k.kind == ConfigKind::Text ? 0 : 1);
    }
    r.controls = {{QStringLiteral("edGetTimeInterval13"), QStringLiteral("60")},
                  {QStringLiteral("edS1Template"), QStringLiteral("'szablon' = ; [x]")},
                  {QStringLiteral("cbSetDT"), QStringLiteral("0")}};
    r.scripts[0].dni = 7;
    r.scripts[0].templateoriginal = QByteArray("#METER_NUMBER\r\n\x01\xFF", 17);
    r.scripts[7].templatefromdevice = QByteArray(ScriptFieldSize, '\xAA');
    return r;
}

} // namespace

TEST(UnfinishedWriteFile, WhatIsWrittenComesBack)
{
    const UnfinishedWriteRecord r = sample();
    const QByteArray bytes = composeUnfinishedWrite(r);
    EXPECT_TRUE(bytes.startsWith("[CFG]\r\nRGTRYB=1\r\n"));
    QString error;
    const std::optional<UnfinishedWriteRecord> back = parseUnfinishedWrite(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    EXPECT_EQ(back->firmware, 105);
    EXPECT_EQ(back->moduleNumber, 4000000000u);
    EXPECT_EQ(back->values.texts, r.values.texts);
    EXPECT_EQ(back->values.numbers, r.values.numbers);
    // The speeds of a configuration section that does not name its firmware (kept by an earlier
    // version) are positions in the lists of the module's.
    ASSERT_FALSE(bytes.left(bytes.indexOf("[MODULE]")).contains("FIRMWARE"));
    EXPECT_EQ(back->values.firmware, 105);
    // Kept again, the section says them, with the kind that firmware is of, and is read back alike.
    const QByteArray again = composeUnfinishedWrite(*back);
    EXPECT_TRUE(again.contains("\r\nDEVICEKIND=kxms\r\nFIRMWARE=105\r\n[MODULE]\r\n"));
    const std::optional<UnfinishedWriteRecord> once = parseUnfinishedWrite(again, &error);
    ASSERT_TRUE(once) << error.toStdString();
    EXPECT_EQ(composeUnfinishedWrite(*once), again);
    EXPECT_EQ(back->controls, r.controls);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(back->scripts[i].dni, r.scripts[i].dni);
        EXPECT_EQ(back->scripts[i].templateoriginal, r.scripts[i].templateoriginal);
        EXPECT_EQ(back->scripts[i].templatefromdevice, r.scripts[i].templatefromdevice);
    }
    // The text of a script read from the module follows from it.
    EXPECT_EQ(back->scripts[7].templatereaded, decodeScript(r.scripts[7].templatefromdevice));

    const DeviceInfo module = unfinishedWriteModule(*back);
    EXPECT_TRUE(module.IsKXms);
    EXPECT_EQ(module.Firmware, 105);
    EXPECT_EQ(module.ModuleNumber, 4000000000u);
    EXPECT_EQ(moduleDescription(module), QStringLiteral("ROr-u, firmware 01.05"));
}

// A file of an earlier version kept the time-sync interval of a VA-1/ZO-3 or KXqm among the other
// controls, its configuration section having no key for it: the value is the interval's, not its
// default. A key the file lacks otherwise is named among those that took their defaults.
TEST(UnfinishedWriteFile, AFieldKeptAmongTheControlsByAnEarlierVersionIsTakenFromThere)
{
    UnfinishedWriteRecord r = sample();
    r.firmware = 2100;
    QByteArray bytes = composeUnfinishedWrite(r);
    const qsizetype key = bytes.indexOf("EDGGETTIMEINTERVAL13=");
    ASSERT_GE(key, 0);
    bytes.remove(key, bytes.indexOf("\r\n", key) + 2 - key);
    bytes.replace("\r\nEDPIN=", "\r\nX=");
    QString error;
    const std::optional<UnfinishedWriteRecord> back = parseUnfinishedWrite(bytes, &error);
    ASSERT_TRUE(back) << error.toStdString();
    QStringList keys;
    for (const ConfigKey &k : configFileKeys())
        keys << k.key;
    const qsizetype interval = keys.indexOf(QStringLiteral("EDGGETTIMEINTERVAL13"));
    EXPECT_EQ(back->values.texts[interval], QStringLiteral("60"));
    EXPECT_EQ(back->values.defaulted, QList<qsizetype>{keys.indexOf(QStringLiteral("EDPIN"))});
}

TEST(UnfinishedWriteFile, AFileThatIsNotWholeIsRefused)
{
    const QByteArray whole = composeUnfinishedWrite(sample());
    const auto replaced = [&whole](const char *from, const char *to) {
        QByteArray b = whole;
        return b.replace(from, to);
    };
    struct Row
    {
        QByteArray bytes;
        QString why;
    };
    const QList<Row> rows = {
        {whole.left(whole.size() - 3),
         QStringLiteral("plik jest niekompletny (jego ostatni wiersz jest urwany)")},
        {replaced("[MODULE]", "[MODUL]"),
         QStringLiteral("brak sekcji [MODULE]: nie wiadomo, do którego modułu był zapis")},
        {replaced("FIRMWARE=105", "FIRMWARE=3105"),
         QStringLiteral("firmware modułu „3105” nie jest firmware modułu KX")},
        {replaced("FIRMWARE=105", "FIRMWARE=x"),
         QStringLiteral("firmware modułu „x” nie jest firmware modułu KX")},
        {replaced("SERIAL=4000000000", "SERIAL=-1"), QStringLiteral("numer modułu „-1” nie jest liczbą")},
        {replaced("S1DAYS=7", "S1DAYS=10000"),
         QStringLiteral("wartość „10000” klucza S1DAYS nie jest liczbą dni")},
        {replaced("S1TEMPLATE=23", "S1TEMPLATE=2"), QStringLiteral("skrypt odczytu wpisu 1 jest uszkodzony")},
        {replaced("S8FROMMODULE=AAAA", "S8FROMMODULE=AAAAAA"),
         QStringLiteral("skrypt odczytu wpisu 8 jest uszkodzony")},
        {replaced("CBPING=1", "CBPING=tak"), QStringLiteral("wartość „tak” klucza CBPING nie jest liczbą")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.why.toStdString());
        ASSERT_NE(row.bytes, whole);
        QString error;
        EXPECT_FALSE(parseUnfinishedWrite(row.bytes, &error));
        EXPECT_EQ(error, row.why);
    }
}

// A file of 40,000 controls (well under the size cap) is read and written again in a moment: each
// section is read in one pass (four times the controls take about four times as long, not
// sixteen), and a key written twice counts once, as its first value.
TEST(UnfinishedWriteFile, ManyControlsAreReadAtOnce)
{
    const QByteArray whole = composeUnfinishedWrite(sample());
    const auto withControls = [&whole](int count) {
        QByteArray controls = "[CONTROLS]\r\nEDKEY7=twice\r\n";
        for (int n = 0; n < count; ++n)
            controls += "edKey" + QByteArray::number(n) + "=\"" + QByteArray::number(n) + "\"\r\n";
        return QByteArray(whole).replace("[CONTROLS]\r\n", controls);
    };
    // How much processor time reading a file and writing it again takes, in ms.
    std::optional<UnfinishedWriteRecord> back;
    QByteArray again;
    const auto timeOf = [&](const QByteArray &bytes) {
        const long long start = threadCpuMs();
        back = parseUnfinishedWrite(bytes, nullptr);
        if (back)
            again = composeUnfinishedWrite(*back);
        return threadCpuMs() - start;
    };
    const long long few = timeOf(withControls(10000));
    const QByteArray bytes = withControls(40000);
    ASSERT_LT(bytes.size(), MaxUnfinishedWriteFileSize);
    const long long many = timeOf(bytes);
    EXPECT_LT(many, 8 * few + 100) << few << " ms for 10,000";
    EXPECT_LT(many, 5000); // a fraction of that without the sanitizers' bookkeeping

    ASSERT_TRUE(back);
    ASSERT_EQ(back->controls.size(), 40000 + sample().controls.size());
    EXPECT_EQ(back->controls[0],
              (QPair<QString, QString>{QStringLiteral("EDKEY7"), QStringLiteral("twice")}));
    EXPECT_EQ(back->controls[39999],
              (QPair<QString, QString>{QStringLiteral("edKey39999"), QStringLiteral("39999")}));
    EXPECT_FALSE(again.contains("edKey7="));
}

// Each module has a file of its own, named for its kind and serial number, and a name tells its
// module only when it is the very name the module's file has.
TEST(UnfinishedWriteFile, EachModuleHasAFileOfItsOwn)
{
    EXPECT_EQ(QFileInfo(unfinishedWriteFileName(DeviceKind::ROru, 100000)).fileName(),
              QStringLiteral("ROr-u-100000.ini"));
    EXPECT_EQ(QFileInfo(unfinishedWriteFileName(DeviceKind::KXqm, 42)).fileName(),
              QStringLiteral("KXqm-000042.ini"));
    EXPECT_EQ(QFileInfo(unfinishedWriteFileName(DeviceKind::VA1ZO3, 0)).fileName(),
              QStringLiteral("VA-1_ZO-3-bez-numeru.ini"));
    EXPECT_EQ(QFileInfo(unfinishedWriteFileName(DeviceKind::ROru, 1)).dir().path(), unfinishedWriteFolder());
    EXPECT_EQ(unfinishedWriteFileKey(QStringLiteral("ROr-u-4000000000.ini")),
              (UnfinishedWriteKey{DeviceKind::ROru, 4000000000u}));
    EXPECT_EQ(unfinishedWriteFileKey(QStringLiteral("KXqm-bez-numeru.ini")),
              (UnfinishedWriteKey{DeviceKind::KXqm, 0}));
    for (const char *other :
         {"ROr-u-42.ini", "ROr-u-+00042.ini", "ROr-u-000000.ini", "ROr-u-100000.ini.uszkodzony",
          "KXqm-100000.txt", "x-100000.ini", "ROr-u-bez-numeru2.ini"})
        EXPECT_FALSE(unfinishedWriteFileKey(QString::fromLatin1(other))) << other;
}
