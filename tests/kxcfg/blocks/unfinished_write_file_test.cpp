// The file of a stopped write's values: what is written comes back as it was, and a file that is
// not whole is refused with why.
#include "kxcfg/blocks/unfinished_write_file.h"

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
