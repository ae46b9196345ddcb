#include "tests/gsmcfg/support/gsm_rig.h"

#include "gsmcfg/protocol/gsm_frame.h"
#include "gsmcfg/protocol/gsm_log.h"
#include "gsmcfg/protocol/kept_write.h"
#include "platform/base_folder.h"
#include "platform/file_read.h"
#include "tests/support/daily_logs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace gsm;
using platform::MsgKind;

namespace {

const QString kReadOk = QStringLiteral("Odczyt konfiguracji z urządzenia zakończony powodzeniem.");
const QString kWriteOk = QStringLiteral("Zapis konfiguracji do urządzenia zakończony powodzeniem.");
const QString kFactoryOk = QStringLiteral(
    "Przywracanie ustawień domyślnych urządzenia zakończone powodzeniem.\nFormularz pokazuje nadal "
    "wartości sprzed przywrócenia ustawień domyślnych: zapis konfiguracji do urządzenia zapisałby "
    "je w module w miejsce ustawień domyślnych.\nAby zobaczyć ustawienia domyślne modułu, "
    "odczytaj jego konfigurację przyciskiem „Odczyt konf. z urządzenia”.");
const QString kLogOk = QStringLiteral("Odczyt loga zdarzeń z urządzenia zakończony powodzeniem.");
const QString kNoAnswer = QStringLiteral("Urządzenie nie odpowiada!");
const QString kWriteError = QStringLiteral("Błąd zapisu konfiguracji do urządzenia!");
const QString kAuthError = QStringLiteral("Hasło autoryzacji zdalnej odrzucone!");
const QString kNoConnection = QStringLiteral("Brak połączenia ze zdalnym urządzeniem!");
const QString kLinkLost = QStringLiteral("Połączenie z urządzeniem zostało przerwane!");

struct Variant
{
    Build build;
    int firmware;
    int configSize;
    int ntpSize;
};

const Variant kVariants[] = {
    {Build::XJ, 102, 58, 69},
    {Build::XJ, 103, 59, 69},
    {Build::KX, 1200, 61, 72},
};

// Queues the writes of the records as they stand, as the form does after collecting itself.
bool queueAllWrites(GsmExchange &x, bool clearLog = false)
{
    for (int s = msWriteConfig; s <= msWriteRestart; ++s)
        x.pendingWrites().append(static_cast<TMachineState>(s));
    if (clearLog)
        x.pendingWrites().append(msClearLog);
    x.pendingWrites().append(msSaveConfig);
    return true;
}

// What the program's daily log gained since the sizes were taken.
struct DailyLogGrowth
{
    QString logs = platform::besideProgram(QStringLiteral("LOGS"));
    QString name = programShortNameOf(Build::XJ).toLower() + QStringLiteral(".log.txt");
    QHash<QString, qsizetype> before = test_support::dailyLogSizes(logs, name);
    QString since() const { return test_support::dailyLogSince(logs, name, before); }
    // How often a box's text stands in it as a line of the trace's.
    qsizetype lines(const QString &box) const
    {
        return since().count(QStringLiteral(" : Zapis ruchu - ") + logLine(box) + QStringLiteral("\r\n"));
    }
};

QByteArray fileBytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The first line of each message: what went wrong, before where and what to check.
QStringList headlines(const GsmRig &rig)
{
    QStringList out;
    for (const QString &m : rig.messages())
        out.append(m.section(u'\n', 0, 0));
    return out;
}

QByteArray readRequest(quint8 block)
{
    return QByteArray(1, char(cmdRead)) + char(block);
}

} // namespace

class GsmFlows : public ::testing::TestWithParam<Variant>
{
};

TEST_P(GsmFlows, ReadSixteenBlocksThenShowThem)
{
    const Variant v = GetParam();
    GsmRig rig(v.build, v.firmware);
    patchBlock(rig.module, blkStatus, 34, textField("Brak sieci", 32)); // the error text
    patchBlock(rig.module, blkStatus, 1, QByteArray(1, 1));             // an error reported
    int shown = 0;
    rig.x.configToForm = [&](QString *) {
        ++shown;
        return true;
    };
    rig.x.readDevice(rig.usb);
    ASSERT_TRUE(rig.finish());

    ASSERT_EQ(rig.module.requests.size(), 16);
    for (int b = 0; b < 16; ++b)
        EXPECT_EQ(rig.module.requests[b], readRequest(static_cast<quint8>(b))) << b;
    EXPECT_EQ(rig.x.fwVersion(), v.firmware);
    for (quint8 b = blkVersion; b <= blkSerial; ++b)
        EXPECT_EQ(rig.x.records().blockImage(b, v.build, v.firmware), rig.module.blockImage(b)) << int(b);
    EXPECT_EQ(rig.module.blockImage(blkConfig).size(), v.configSize);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(rig.messages(), QStringList{kReadOk});
    EXPECT_EQ(rig.dialogs.entries().first().caption, QStringLiteral("Konfigurator"));
    EXPECT_EQ(rig.dialogs.entries().first().kind, MsgKind::Information);
    const QString version =
        v.build == Build::XJ ? QStringLiteral("Moduł: JQ-3/GSM Wersja firmware: 01.%1, Mar 16 2026 10:00:00")
                                   .arg(v.firmware % 100, 2, 10, QLatin1Char('0'))
                             : QStringLiteral("Moduł: ZO-3/GSM Wersja firmware: 12.00, Mar 16 2026 10:00:00");
    EXPECT_EQ(rig.info,
              (QStringList{version, QStringLiteral("Wystąpił błąd: Brak sieci."),
                           QStringLiteral("Status połączenia: Zalogowany do GPRS."),
                           QStringLiteral("Siła sygnału: -71 dBm."), QStringLiteral("IP: 10.20.30.40"),
                           QStringLiteral("Token licznika: 1234567890123.")}));
    EXPECT_EQ(rig.x.progress(), 16);
    EXPECT_EQ(rig.x.progressMaximum(), 16);
    EXPECT_EQ(rig.x.state(), msNone);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.x.statusText(), QStringLiteral("Rozłączony."));
}

TEST_P(GsmFlows, WriteEveryBlockThenSave)
{
    const Variant v = GetParam();
    GsmRig rig(v.build, v.firmware);
    GsmRecords &r = rig.x.records();
    setFieldText(r.FGSMConfig.ObjectName, QStringLiteral("Rozdzielnia 102"));
    setFieldText(r.FGSMConfig103.ObjectName, QStringLiteral("Rozdzielnia 103"));
    r.FGSMConfig103.MeterBaudSpeed = 9600;
    setFieldText(r.FGSMAPN.APNName, QStringLiteral("energia.apn"));
    r.FGSMTCPPort = {2223, 10081, 256, 200};
    r.FGSMNTP.Port = 1123;
    r.FGSMNTP.GMTHours = -3;
    r.FGSMRestart = {1, 2, 30};
    rig.x.formToConfig = [&]() { return queueAllWrites(rig.x, true); };
    rig.x.writeDevice(rig.usb);
    ASSERT_TRUE(rig.finish());

    EXPECT_EQ(rig.messages(), QStringList{kWriteOk});
    // the version and serial-number reads, twelve writes, the clearing of the log and the save
    ASSERT_EQ(rig.module.requests.size(), 16);
    EXPECT_EQ(rig.module.requests[0], readRequest(blkVersion));
    EXPECT_EQ(rig.module.requests[1], readRequest(blkSerial));
    EXPECT_EQ(rig.module.requests[2].size(), 2 + v.configSize);
    EXPECT_EQ(rig.module.requests[11].size(), 2 + v.ntpSize);
    EXPECT_EQ(rig.module.requests[14], QByteArray::fromHex("0312"));
    EXPECT_EQ(rig.module.requests[15], QByteArray::fromHex("0310"));
    for (quint8 b = blkConfig; b <= blkRestart; ++b)
        EXPECT_EQ(rig.module.blockImage(b), r.blockImage(b, v.build, v.firmware)) << int(b);
    EXPECT_EQ(rig.module.savesDone, 1);
    EXPECT_EQ(rig.module.logClears, 1);
    // the two reads, twelve writes and the save; the clearing of the log adds no room
    EXPECT_EQ(rig.x.progressMaximum(), 15);
    EXPECT_EQ(rig.x.progress(), 15);
    EXPECT_FALSE(rig.port.isOpen());
}

TEST_P(GsmFlows, FactorySettings)
{
    const Variant v = GetParam();
    GsmRig rig(v.build, v.firmware);
    patchBlock(rig.module, blkAPN, 0, textField("changed", 31));
    rig.x.factorySettings(rig.usb);
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(rig.module.requests, QList<QByteArray>{QByteArray::fromHex("0311")});
    EXPECT_EQ(rig.module.factoryResets, 1);
    EXPECT_EQ(rig.messages(), QStringList{kFactoryOk});
    EXPECT_EQ(rig.x.progress(), 1);
    EXPECT_FALSE(rig.port.isOpen());
}

TEST_P(GsmFlows, EventLogPages)
{
    const Variant v = GetParam();
    struct Case
    {
        int held, requested, answers, shown;
    };
    // 12 entries: 5 + 5 + 2 and the end mark; 10 entries: the third page starts with the end
    // mark; asking for 3 stops after the first page, which shows all five.
    for (const Case &c :
         {Case{12, 3000, 3, 12}, Case{10, 3000, 3, 10}, Case{12, 3, 1, 5}, Case{0, 3000, 1, 0}}) {
        GsmRig rig(v.build, v.firmware);
        rig.module.setLogEntries(c.held);
        int batches = 0;
        QObject::connect(&rig.x, &GsmExchange::logEntriesAdded,
                         [&](const QList<TGSMLogEntry> &) { ++batches; });
        rig.x.readLog(rig.usb, c.requested);
        ASSERT_TRUE(rig.finish()) << c.held;
        EXPECT_EQ(rig.module.requests.size(), c.answers) << c.held;
        EXPECT_EQ(rig.module.requests.first(), QByteArray::fromHex("0101"));
        if (c.answers > 1) {
            EXPECT_EQ(rig.module.requests[1], QByteArray::fromHex("0102"));
        }
        EXPECT_EQ(rig.x.logEntries().size(), c.shown) << c.held;
        EXPECT_EQ(batches, c.answers);
        EXPECT_EQ(rig.messages(), QStringList{kLogOk}) << c.held;
        // The bar runs to the count asked for; a log that ends sooner still ends it full.
        EXPECT_EQ(rig.x.progress(), rig.x.progressMaximum()) << c.held;
        EXPECT_EQ(rig.x.progressMaximum(), c.requested);
        EXPECT_FALSE(rig.port.isOpen());
    }
}

TEST_P(GsmFlows, NineSecondsOfSilence)
{
    const Variant v = GetParam();
    GsmRig rig(v.build, v.firmware);
    rig.module.faults.silentAfter = 3;
    const qint64 start = rig.vt.tickCount();
    qint64 told = 0;
    rig.dialogs.onEntry = [&](const platform::DialogRecorder::Entry &) { told = rig.vt.tickCount(); };
    rig.x.readDevice(rig.usb);
    ASSERT_TRUE(rig.finish());
    // Where the module was awaited, which request got no answer and what to check.
    EXPECT_EQ(rig.messages(),
              QStringList{kNoAnswer +
                          QStringLiteral("\n/dev/ttyUSB0: brak odpowiedzi na żądanie „Odczyt rekordu 03 "
                                         "(tryb pracy, nazwa obiektu, PIN i centrum SMS)”; moduł nic "
                                         "nie przesłał przez 9 s.\nSprawdź, czy to port USB modułu, "
                                         "oraz podłączenie kabla USB i zasilanie modułu.")});
    EXPECT_EQ(rig.dialogs.entries().first().kind, MsgKind::Error);
    // 1 s pause after connecting, 9 s of watchdog after the last byte, 1 s before the outcome.
    EXPECT_GE(told - start, 1000 + 9000 + 1000);
    EXPECT_LE(told - start, 1000 + 9000 + 1000 + 300);
    EXPECT_EQ(rig.module.requests.size(), 4);
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.x.state(), msNone);
}

INSTANTIATE_TEST_SUITE_P(Builds, GsmFlows, ::testing::ValuesIn(kVariants),
                         [](const ::testing::TestParamInfo<Variant> &i) {
                             return std::string(i.param.build == Build::XJ ? "XJ" : "KX") +
                                    std::to_string(i.param.firmware);
                         });

// ---------------------------------------------------------------------------------------------

TEST(GsmExchange, GprsLogsInFirst)
{
    for (const bool right : {true, false}) {
        GsmRig rig(Build::XJ, 103);
        rig.module.setPassword(QStringLiteral("tajne"));
        rig.gprs.loginPassword = right ? QStringLiteral("tajne") : QStringLiteral("zle");
        rig.x.readDevice(rig.gprs);
        ASSERT_TRUE(rig.finish());
        ASSERT_FALSE(rig.module.requests.isEmpty());
        QByteArray login = QByteArray(1, char(cmdLogin)) + rig.gprs.loginPassword.toLatin1();
        login.append(22 - login.size(), '\0');
        EXPECT_EQ(rig.module.requests.first(), login);
        EXPECT_EQ(rig.messages(), QStringList{right ? kReadOk : kAuthError});
        EXPECT_EQ(rig.module.requests.size(), right ? 17 : 1);
    }
}

TEST(GsmExchange, BytesReceivedBeforeARequestAnswerNothing)
{
    const QByteArray refusal = EncodeFrame(QByteArray::fromHex("0400"), chConfig);
    const QByteArray versionAnswer = EncodeFrame(
        QByteArray::fromHex("0400") + sim::GsmModuleSim(simFamily(Build::XJ), 103).blockImage(blkVersion),
        chConfig);
    struct Case
    {
        const char *what;
        bool gprs;
        QByteArray early; // arrives after the link came up, before the first request
    };
    const Case cases[] = {
        {"a refusal of the previous log-in", true, refusal},
        {"the start of an answer cut off with the previous link", true, versionAnswer.left(20)},
        {"a version answer of the previous exchange", false, versionAnswer},
        {"noise and half a frame", false, QByteArray("NO CARRIER\r\n") + versionAnswer.left(30)},
    };
    for (const Case &c : cases) {
        GsmRig rig(Build::XJ, 103);
        rig.module.setPassword(QStringLiteral("dobre"));
        rig.gprs.loginPassword = QStringLiteral("dobre");
        rig.x.readDevice(c.gprs ? rig.gprs : rig.usb);
        rig.vt.advance(500); // the link is up; the first request goes out a second after it
        ASSERT_TRUE(rig.port.isOpen()) << c.what;
        ASSERT_TRUE(rig.module.requests.isEmpty()) << c.what;
        rig.port.peerSend(c.early);
        ASSERT_TRUE(rig.finish()) << c.what;
        EXPECT_EQ(rig.messages(), QStringList{kReadOk}) << c.what;
        EXPECT_EQ(rig.module.requests.size(), c.gprs ? 17 : 16) << c.what;
    }
}

TEST(GsmExchange, AnswersLeftInAChunkAfterTheMatchedOneAnswerNothing)
{
    // The version answer, then behind it in the same chunk an answer to the request that the
    // configurator sends next: it came before that request and is not taken for its answer.
    GsmRig rig(Build::XJ, 103);
    rig.module.faults.silent = true;
    rig.x.readDevice(rig.usb);
    rig.vt.advance(1000);
    ASSERT_EQ(rig.module.requests.size(), 1);
    QByteArray status = sim::GsmModuleSim(simFamily(Build::XJ), 103).blockImage(blkStatus);
    rig.port.peerSend(EncodeFrame(QByteArray::fromHex("0400") + rig.module.blockImage(blkVersion), chConfig) +
                      EncodeFrame(QByteArray::fromHex("0401") + status, chConfig));
    rig.vt.advance(100);
    EXPECT_EQ(rig.x.progress(), 1); // the version, not the status
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(headlines(rig), QStringList{kNoAnswer});
    EXPECT_EQ(rig.x.progress(), 0); // after an error the bar is empty again
}

TEST(GsmExchange, AModuleOfTheOtherFamilyIsNotReadNorWritten)
{
    struct Case
    {
        Build build;
        Build module;
        int firmware;
        QString needs;
    };
    const Case cases[] = {
        {Build::XJ, Build::KX, 1200, QStringLiteral("Konfigurator modułów VA-1/ZO-3/GSM")},
        {Build::KX, Build::XJ, 103, QStringLiteral("Konfigurator modułów QV-1/JQ-3/GSM")},
        {Build::KX, Build::XJ, 102, QStringLiteral("Konfigurator modułów QV-1/JQ-3/GSM")},
    };
    for (const Case &c : cases) {
        for (const bool write : {false, true}) {
            const std::string what = c.needs.toStdString() + (write ? " write" : " read");
            GsmRig rig(c.build, c.module, c.firmware);
            const QByteArray configBefore = rig.x.records().blockImage(blkConfig, c.build, 103);
            int shown = 0, collected = 0;
            rig.x.configToForm = [&](QString *) {
                ++shown;
                return true;
            };
            rig.x.formToConfig = [&]() {
                ++collected;
                return queueAllWrites(rig.x);
            };
            if (write)
                rig.x.writeDevice(rig.usb);
            else
                rig.x.readDevice(rig.usb);
            ASSERT_TRUE(rig.finish()) << what;
            EXPECT_EQ(rig.module.requests, QList<QByteArray>{readRequest(blkVersion)}) << what;
            ASSERT_EQ(rig.messages().size(), 1) << what;
            const QString said = rig.messages().first();
            EXPECT_TRUE(said.contains(c.needs)) << said.toStdString();
            EXPECT_TRUE(said.contains(fieldText(rig.module.blockImage(blkVersion).left(16))))
                << said.toStdString();
            EXPECT_EQ(rig.dialogs.entries().first().kind, MsgKind::Error);
            EXPECT_EQ(shown, 0) << what;
            EXPECT_EQ(collected, 0) << what;
            EXPECT_EQ(rig.x.records().blockImage(blkConfig, c.build, 103), configBefore) << what;
            EXPECT_EQ(rig.module.savesDone, 0);
            EXPECT_FALSE(rig.port.isOpen());
            EXPECT_EQ(rig.x.state(), msNone);
            // the module's name and firmware were shown, and that nothing of it is on the form
            ASSERT_FALSE(rig.info.isEmpty());
            EXPECT_TRUE(rig.info.first().startsWith(QStringLiteral("Moduł: ")));
            const QString nothing =
                write ? QStringLiteral("Nic nie zostało zapisane.")
                      : QStringLiteral("Nic nie odczytano: formularz nie pokazuje niczego z "
                                       "tego modułu.");
            EXPECT_TRUE(said.endsWith(nothing)) << said.toStdString();
            EXPECT_EQ(rig.info.contains(nothing), !write) << what;
            EXPECT_EQ(rig.x.progress(), 0) << what;
        }
    }
    // A module of the build's own family is read as before.
    GsmRig own(Build::KX, 1200);
    own.x.readDevice(own.usb);
    ASSERT_TRUE(own.finish());
    EXPECT_EQ(own.messages(), QStringList{kReadOk});
}

TEST(GsmExchange, AnswersMatchOnlyWhenTheBlockFollowsTheCodeAndTheRecordIsWhole)
{
    struct Case
    {
        const char *payload;
        quint8 code, block;
        int size;
        const char *data; // nullptr: no match
    };
    const Case cases[] = {
        {"0400AABB", 0x04, 0x00, 2, "AABB"},
        {"99040001", 0x04, 0x00, 1, "01"},      // the code may follow other bytes
        {"0400AABBCC", 0x04, 0x00, 2, "AABB"},  // bytes beyond the record are ignored
        {"0400AA", 0x04, 0x00, 2, nullptr},     // shorter than the record
        {"04AA00BB", 0x04, 0x00, 1, nullptr},   // the block does not follow the code
        {"0202010101", 0x02, 0x01, 3, nullptr}, // no match on a byte inside the entries
        {"0401", 0x04, blkNone, 1, "01"},
        {"AABB", 0x04, blkNone, 1, nullptr},
    };
    for (const Case &c : cases) {
        const auto got =
            GsmExchange::ExtractResponse(c.code, c.block, QByteArray::fromHex(c.payload), c.size);
        if (c.data)
            EXPECT_EQ(got.value_or("none"), QByteArray::fromHex(c.data)) << c.payload;
        else
            EXPECT_FALSE(got) << c.payload;
    }
}

TEST(GsmExchange, NoisyLinesStillCompleteTheRead)
{
    struct Case
    {
        const char *name;
        std::function<void(sim::GsmSimFaults &)> set;
        int unmatched;
        QStringList messages;
    };
    const QString checksum = QStringLiteral("Nieprawidłowa suma kontrolna ramki!");
    const Case cases[] = {
        {"split", [](sim::GsmSimFaults &f) { f.splitReply = sim::TransportFaults::Every; }, 0, {kReadOk}},
        {"garbage", [](sim::GsmSimFaults &f) { f.noiseReply = sim::TransportFaults::Every; }, 0, {kReadOk}},
        {"joined", [](sim::GsmSimFaults &f) { f.join = true; }, 15, {kReadOk}},
        {"damaged copy first", [](sim::GsmSimFaults &f) { f.damagedCopyBefore = 4; }, 0, {checksum, kReadOk}},
        {"all of them",
         [](sim::GsmSimFaults &f) {
             f.splitReply = f.noiseReply = sim::TransportFaults::Every;
             f.join = true;
             f.damagedCopyBefore = 7;
         },
         15,
         {checksum, kReadOk}},
    };
    for (const Case &c : cases) {
        GsmRig rig(Build::KX, 1200);
        c.set(rig.module.faults);
        rig.x.readDevice(rig.usb);
        ASSERT_TRUE(rig.finish()) << c.name;
        EXPECT_EQ(rig.messages(), c.messages) << c.name;
        EXPECT_EQ(rig.info.count(QStringLiteral("Pominięto nieoczekiwaną odpowiedź urządzenia.")),
                  c.unmatched)
            << c.name;
        EXPECT_EQ(rig.x.records().blockImage(blkREST, Build::KX, 1200), rig.module.blockImage(blkREST))
            << c.name;
    }
}

TEST(GsmExchange, ADamagedAnswerIsReportedOnceAndTheWatchdogEnds)
{
    GsmRig rig(Build::XJ, 103);
    rig.module.faults.badFcsAnswer = 5;
    rig.x.readDevice(rig.usb);
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(headlines(rig),
              (QStringList{QStringLiteral("Nieprawidłowa suma kontrolna ramki!"), kNoAnswer}));
}

TEST(GsmExchange, AShortAnswerMakesNoRecord)
{
    GsmRig rig(Build::XJ, 103);
    setFieldText(rig.x.records().FGSMAPN.APNName, QStringLiteral("poprzedni"));
    rig.module.faults.shortAnswer = 5; // the APN record
    rig.x.readDevice(rig.usb);
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(fieldText(rig.x.records().FGSMAPN.APNName), QStringLiteral("poprzedni"));
    EXPECT_EQ(headlines(rig), QStringList{kNoAnswer});
    EXPECT_TRUE(rig.info.contains(QStringLiteral("Pominięto nieoczekiwaną odpowiedź urządzenia.")));
}

TEST(GsmExchange, RefusedWriteLeavesEarlierBlocksWritten)
{
    GsmRig rig(Build::XJ, 103);
    rig.module.faults.refuseWriteBlock = blkPING;
    setFieldText(rig.x.records().FGSMAPN.APNName, QStringLiteral("nowy"));
    rig.x.formToConfig = [&]() { return queueAllWrites(rig.x); };
    rig.x.writeDevice(rig.usb);
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(
        rig.messages(),
        QStringList{kWriteError +
                    QStringLiteral("\nModuł nie przyjął: rekord 08 (funkcje kontroli sieci).\n"
                                   "Zapis nie został dokończony: moduł zawiera część nowej konfiguracji.\n"
                                   "Zapisano: rekord 03 (tryb pracy, nazwa obiektu, PIN i centrum SMS); "
                                   "rekord 04 (APN); rekord 05 (porty TCP); rekord 06 (autoryzacje); "
                                   "rekord 07 (harmonogram wysyłania SMS).\n"
                                   "Nie zapisano: rekord 08 (funkcje kontroli sieci); rekord 09 (książka "
                                   "telefoniczna); rekord 0A (książka adresowa); rekord 0B (odczyt "
                                   "danych); rekord 0C (serwer NTP); rekord 0D (serwer danych); rekord 0E "
                                   "(restart modułu); zapamiętanie konfiguracji (polecenie 10).\n"
                                   "Formularz zachował wszystkie wpisane wartości: ponowny zapis "
                                   "przyciskiem „Zapis konf. do urządzenia” dokończy konfigurację.")});
    EXPECT_EQ(rig.dialogs.entries().first().kind, MsgKind::Error);
    EXPECT_EQ(fieldText(recordsOf(rig.module, Build::XJ, 103).FGSMAPN.APNName), QStringLiteral("nowy"));
    EXPECT_EQ(rig.module.savesDone, 0);
    EXPECT_TRUE(rig.x.pendingWrites().contains(msWritePING));
    EXPECT_FALSE(rig.port.isOpen());
    EXPECT_EQ(rig.x.progress(), 0);
}

// A write that stops part-way, whatever stops it, names what the module accepted, what it was sent
// without answering and what it never got.
TEST(GsmExchange, AnInterruptedWriteNamesTheRecordsWrittenAndNot)
{
    struct Case
    {
        const char *name;
        std::function<void(GsmRig &)> fault;
        QString headline;
        QString written;  // the line "Zapisano: ...", empty for none
        QString unsure;   // the line "Wysłano bez potwierdzenia ...", empty for none
        QString notFirst; // the first record of the line "Nie zapisano: ..."
    };
    const QString rec03 = QStringLiteral("rekord 03 (tryb pracy, nazwa obiektu, PIN i centrum SMS)");
    const Case cases[] = {
        // the version, the serial number, 03 and 04 answered, then the link goes as 05 leaves
        {"link lost", [](GsmRig &r) { r.module.faults.closeAfter = 4; }, kLinkLost,
         rec03 + QStringLiteral("; rekord 04 (APN)"), QStringLiteral("rekord 05 (porty TCP)"),
         QStringLiteral("rekord 06 (autoryzacje)")},
        // 04 is answered no more: the module may hold it
        {"silent", [](GsmRig &r) { r.module.faults.silentAfter = 3; }, kNoAnswer, rec03,
         QStringLiteral("rekord 04 (APN)"), QStringLiteral("rekord 05 (porty TCP)")},
        // everything but the answer to the save (which the module did)
        {"save unanswered",
         [](GsmRig &r) { r.module.faults.silentAfter = 14; },
         kNoAnswer,
         QStringLiteral("rekord 0E (restart modułu)"),
         QStringLiteral("zapamiętanie konfiguracji (polecenie 10)"),
         {}},
        // nothing but the version and serial-number reads
        {"silent at once",
         [](GsmRig &r) { r.module.faults.silentAfter = 2; },
         kNoAnswer,
         {},
         QStringLiteral("rekord 03 (tryb pracy, nazwa obiektu, PIN i centrum SMS)"),
         QStringLiteral("rekord 04 (APN)")},
        {"no version", [](GsmRig &r) { r.module.faults.silent = true; }, kNoAnswer, {}, {}, {}},
        {"no serial number", [](GsmRig &r) { r.module.faults.silentAfter = 1; }, kNoAnswer, {}, {}, {}},
    };
    for (const Case &c : cases) {
        GsmRig rig(Build::KX, 1200);
        rig.port.setBehaveAs(platform::Port::Kind::Tcp);
        c.fault(rig);
        rig.x.formToConfig = [&]() { return queueAllWrites(rig.x); };
        rig.x.writeDevice(rig.usb);
        ASSERT_TRUE(rig.finish()) << c.name;
        ASSERT_EQ(rig.messages().size(), 1) << c.name;
        const QStringList lines = rig.messages().first().split(u'\n');
        EXPECT_EQ(lines.first(), c.headline) << c.name;
        EXPECT_EQ(rig.dialogs.entries().first().kind, MsgKind::Error) << c.name;
        const auto line = [&](const QString &lead) {
            for (const QString &l : lines) {
                if (l.startsWith(lead))
                    return l.mid(lead.size());
            }
            return QString();
        };
        if (c.written.isEmpty() && c.unsure.isEmpty()) {
            EXPECT_TRUE(lines.contains(
                QStringLiteral("Nic nie zostało zapisane: konfiguracja modułu się nie zmieniła.")))
                << c.name;
            continue;
        }
        // Nothing confirmed: the module may have taken what left last, or not.
        EXPECT_TRUE(lines.contains(
            c.written.isEmpty()
                ? QStringLiteral("Zapis nie został dokończony: moduł mógł przyjąć część nowej konfiguracji.")
                : QStringLiteral("Zapis nie został dokończony: moduł zawiera część nowej konfiguracji.")))
            << c.name;
        if (!c.written.isEmpty()) {
            EXPECT_TRUE(line(QStringLiteral("Zapisano: ")).endsWith(c.written + u'.')) << c.name;
        }
        EXPECT_EQ(line(QStringLiteral("Wysłano bez potwierdzenia (moduł mógł to przyjąć): ")),
                  c.unsure.isEmpty() ? QString() : c.unsure + u'.')
            << c.name;
        const QString notWritten = line(QStringLiteral("Nie zapisano: "));
        EXPECT_EQ(notWritten.isEmpty(), c.notFirst.isEmpty()) << c.name;
        if (!c.notFirst.isEmpty()) {
            EXPECT_TRUE(notWritten.startsWith(c.notFirst)) << c.name;
            EXPECT_TRUE(notWritten.endsWith(QStringLiteral("zapamiętanie konfiguracji (polecenie 10).")))
                << c.name;
        }
        EXPECT_EQ(rig.module.savesDone, c.notFirst.isEmpty() ? 1 : 0) << c.name;
        EXPECT_EQ(rig.x.progress(), 0) << c.name;
    }
}

TEST(GsmExchange, ARefusedFormCheckLeavesNoLinkOpen)
{
    GsmRig rig(Build::XJ, 103);
    rig.x.formToConfig = [&]() {
        rig.x.pendingWrites().append(msWriteConfig);
        return false;
    };
    rig.x.writeDevice(rig.usb);
    ASSERT_TRUE(rig.finish());
    EXPECT_FALSE(rig.port.isOpen());
    // nothing said, the form having said why (and no read success either)
    EXPECT_TRUE(rig.messages().isEmpty());
    // the version and the serial number only
    EXPECT_EQ(rig.module.requests.size(), 2);
    EXPECT_EQ(rig.x.state(), msNone);

    // A factory reset afterwards runs on a fresh link and closes it too.
    rig.x.factorySettings(rig.usb);
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(rig.messages(), QStringList{kFactoryOk});
    EXPECT_FALSE(rig.port.isOpen());
}

TEST(GsmExchange, ADropInTheMiddleIsReported)
{
    struct Case
    {
        const char *name;
        std::function<void(GsmRig &)> start;
    };
    const Case cases[] = {
        {"read", [](GsmRig &r) { r.x.readDevice(r.usb); }},
        {"write", [](GsmRig &r) { r.x.writeDevice(r.usb); }},
        {"log",
         [](GsmRig &r) {
             r.module.setLogEntries(30);
             r.x.readLog(r.usb, 3000);
         }},
    };
    for (const Case &c : cases) {
        GsmRig rig(Build::XJ, 103);
        rig.port.setBehaveAs(platform::Port::Kind::Tcp);
        rig.module.faults.closeAfter = 2;
        rig.x.formToConfig = [&]() { return queueAllWrites(rig.x); };
        c.start(rig);
        ASSERT_TRUE(rig.finish()) << c.name;
        ASSERT_EQ(rig.messages().size(), 1) << c.name;
        // the headline, then where the link went
        EXPECT_TRUE(rig.messages().first().startsWith(
            kLinkLost + QStringLiteral("\n/dev/ttyUSB0: łącze zostało zamknięte.")))
            << c.name << ": " << rig.messages().first().toStdString();
        EXPECT_EQ(rig.dialogs.entries().first().kind, MsgKind::Error) << c.name;
        EXPECT_EQ(rig.x.progress(), 0) << c.name;
    }
}

TEST(GsmExchange, AnEventLogReadWithoutAnswerIsNoSuccess)
{
    GsmRig rig(Build::KX, 1200);
    rig.module.faults.silent = true;
    rig.x.readLog(rig.usb, 3000);
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(headlines(rig), QStringList{kNoAnswer});
    EXPECT_TRUE(rig.messages().first().contains(QStringLiteral("„Odczyt loga zdarzeń (pierwsze wpisy)”")));
}

namespace {

// A TCP-like port whose connection completes only after 12 s, whatever happens meanwhile.
class LatePort : public platform::Port
{
public:
    Kind kind() const override { return Kind::Tcp; }
    bool open() override
    {
        platform::post(
            this,
            [this]() {
                m_open = true;
                emit connected();
            },
            12000);
        return true;
    }
    void close() override { m_open = false; }
    bool isOpen() const override { return m_open; }
    qint64 write(const QByteArray &b) override
    {
        written += b;
        return b.size();
    }
    qint64 bytesAvailable() const override { return 0; }
    QByteArray readAll() override { return {}; }
    void discardInput() override {}
    QByteArray written;

private:
    bool m_open = false;
};

} // namespace

TEST(GsmExchange, TheGprsTimeOutGivesTheAttemptUp)
{
    platform::VirtualTime vt;
    platform::DialogRecorder dialogs;
    LatePort port;
    GsmExchange x(Build::XJ);
    x.setPortFactory([&](const GsmConnection &) { return &port; });
    GsmConnection c;
    c.gprs = true;
    c.host = QStringLiteral("10.0.0.1");
    x.readDevice(c);
    vt.advance(10000);
    ASSERT_EQ(dialogs.texts(),
              QStringList{kNoConnection +
                          QStringLiteral("\n10.0.0.1:10080: moduł nie przyjął połączenia w ciągu 10 s.\n"
                                         "Sprawdź adres IP i port TCP modułu oraz to, czy moduł jest "
                                         "zalogowany do sieci GPRS.")});
    EXPECT_EQ(x.statusText(), QStringLiteral("Rozłączony."));
    EXPECT_EQ(x.state(), msNone);
    vt.advance(20000);
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(x.isIdle());
}

TEST(GsmExchange, ARefusedConnectionIsToldAtOnce)
{
    GsmRig rig(Build::XJ, 103);
    rig.port.refuseOpen = true;
    rig.x.readDevice(rig.gprs);
    ASSERT_TRUE(rig.finish(2000));
    // where and why (the in-memory port's own words), and what to check
    EXPECT_EQ(
        rig.messages(),
        QStringList{kNoConnection + QStringLiteral("\n127.0.0.1:10080: Connection refused.\nSprawdź, czy "
                                                   "adres IP i port TCP to adres modułu i jego port "
                                                   "konfiguracyjny (a nie port odczytu danych) oraz czy "
                                                   "moduł jest włączony i zalogowany do sieci GPRS.")});
    rig.vt.advance(15000);
    EXPECT_EQ(rig.messages().size(), 1);
}

TEST(GsmExchange, ASerialPortThatWillNotOpen)
{
    GsmRig rig(Build::XJ, 103);
    rig.port.refuseOpen = true;
    rig.x.readDevice(rig.usb);
    ASSERT_TRUE(rig.finish(100));
    ASSERT_EQ(rig.messages().size(), 1);
    EXPECT_TRUE(rig.messages().first().startsWith(QStringLiteral("Błąd otwarcia portu!")));
    EXPECT_EQ(rig.x.statusText(), QStringLiteral("Port zamknięty."));
}

TEST(GsmExchange, TheTraceIsWrittenOnlyWhenAskedAndKeepsNoSecret)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("gsm.log"));
    {
        GsmRig rig(Build::XJ, 103);
        rig.x.trace().setPath(path);
        rig.x.readDevice(rig.usb);
        ASSERT_TRUE(rig.finish());
        EXPECT_FALSE(QFile::exists(path));
    }
    GsmRig rig(Build::XJ, 103);
    rig.x.trace().setPath(path);
    rig.x.trace().setEnabled(true);
    rig.module.setPassword(QStringLiteral("Haslo123"));
    patchBlock(rig.module, blkSecurity, 0, textField("Licznik01", 11)); // the meter password
    patchBlock(rig.module, blkConfig, 34, textField("8642", 9));        // the PIN
    rig.gprs.loginPassword = QStringLiteral("Haslo123");
    rig.x.readDevice(rig.gprs);
    ASSERT_TRUE(rig.finish());
    ASSERT_EQ(rig.messages(), QStringList{kReadOk});
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray log = f.readAll();
    EXPECT_TRUE(log.startsWith("\r\n--BEGIN SEND --\r\n[7E][FF][03][12][05]"));
    EXPECT_TRUE(log.contains(
        "\r\n--BEGIN SEND --\r\n[7E][FF][03][12][02][00][7D][5D][1C][7E]\r\n-- END SEND --\r\n"));
    // the answer follows the end mark directly and the next request directly follows the answer
    EXPECT_TRUE(log.contains("-- END SEND --\r\n[7E][FF][03][12][04][00]"));
    EXPECT_FALSE(log.contains("[7E]\r\n\r\n--BEGIN SEND --"));
    EXPECT_TRUE(log.contains("[7E]\r\n--BEGIN SEND --"));
    for (const char *secret : {"Haslo123", "Licznik01", "8642"}) {
        const QByteArray s(secret);
        EXPECT_FALSE(log.contains(GsmTrace::hexBytes(s))) << secret;
        EXPECT_FALSE(log.contains(GsmTrace::hexBytes(s.left(4)))) << secret;
    }
}

TEST(GsmExchange, TheTraceIsBounded)
{
    QTemporaryDir dir;
    GsmTrace trace(Build::XJ);
    trace.setPath(dir.filePath(QStringLiteral("gsm.log")));
    trace.setEnabled(true);
    trace.setMaxBytes(4000);
    const QByteArray frame = EncodeFrame(QByteArray(100, 'a'), chConfig);
    for (int i = 0; i < 100; ++i)
        trace.sent(frame);
    EXPECT_LE(QFileInfo(trace.path()).size(), 4000);
    EXPECT_LE(QFileInfo(trace.path() + QStringLiteral(".1")).size(), 4000);
    EXPECT_TRUE(QFile::exists(trace.path() + QStringLiteral(".1")));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);
}

// Something that is no regular file where the full trace would go is left as it is; the trace
// begins anew instead, so it stays within its limit, and the user is told once.
TEST(GsmExchange, TheTraceStaysBoundedWhenItsOlderFileCannotBeUsed)
{
    struct Case
    {
        const char *name;
        std::function<bool(const QString &older, const QString &dir)> make;
        const char *says;
    };
    const Case cases[] = {
        {"fifo",
         [](const QString &older, const QString &) {
             return ::mkfifo(QFile::encodeName(older).constData(), 0600) == 0;
         },
         "to jest potok (FIFO), nie zwykły plik"},
        {"folder", [](const QString &older, const QString &) { return QDir().mkdir(older); },
         "to jest folder, nie zwykły plik"},
        {"link to a file",
         [](const QString &older, const QString &dir) {
             QFile keep(dir + QStringLiteral("/cel"));
             return keep.open(QIODevice::WriteOnly) && keep.write("cel") == 3 &&
                    QFile::link(keep.fileName(), older);
         },
         "to dowiązanie symboliczne; pozostawiono je bez zmian"},
        {"dangling link",
         [](const QString &older, const QString &dir) {
             return QFile::link(dir + QStringLiteral("/nigdzie"), older);
         },
         "który nie istnieje"},
    };
    for (const Case &c : cases) {
        QTemporaryDir dir;
        platform::DialogRecorder dialogs;
        const DailyLogGrowth log;
        GsmTrace trace(Build::XJ);
        trace.setPath(dir.filePath(QStringLiteral("gsm.log")));
        trace.setTitle(QStringLiteral("Konfigurator"));
        trace.setEnabled(true);
        trace.setMaxBytes(4000);
        const QString older = trace.path() + QStringLiteral(".1");
        ASSERT_TRUE(c.make(older, dir.path())) << c.name;
        const QByteArray frame = EncodeFrame(QByteArray(100, 'a'), chConfig);
        for (int i = 0; i < 100; ++i)
            trace.sent(frame);
        EXPECT_GT(QFileInfo(trace.path()).size(), 0) << c.name;
        EXPECT_LE(QFileInfo(trace.path()).size(), 4000) << c.name;
        EXPECT_FALSE(QFileInfo(older).isFile() && !QFileInfo(older).isSymLink()) << c.name;
        if (QFile::exists(dir.filePath(QStringLiteral("cel")))) {
            EXPECT_EQ(fileBytesOf(dir.filePath(QStringLiteral("cel"))), QByteArray("cel"));
        }
        ASSERT_EQ(dialogs.entries().size(), 1) << c.name;
        const QString said = dialogs.entries().first().text;
        EXPECT_TRUE(said.startsWith(platform::quotedPath(older) + QStringLiteral(": ")) ||
                    said.startsWith(older + QStringLiteral(": "))) // a link: named by the trace itself
            << said.toStdString();
        // One sentence, one full stop.
        EXPECT_FALSE(said.contains(QStringLiteral(".."))) << said.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(c.says))) << said.toStdString();
        EXPECT_TRUE(said.section(u'\n', 0, 0).endsWith(u'.')) << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("„%1” będzie rozpoczynany od nowa").arg(trace.path())))
            << said.toStdString();
        EXPECT_EQ(dialogs.entries().first().kind, MsgKind::Warning);
        EXPECT_EQ(dialogs.entries().first().caption, QStringLiteral("Konfigurator"));
        EXPECT_EQ(log.lines(said), 1) << log.since().toStdString();
    }
}

// Something other than a regular file in the trace's own place (a FIFO nobody reads, a folder) is
// left as it is and never waited for; what the trace loses is told once, and that box is a line of
// the program's daily log, once. The exchange goes on as if the trace were written.
TEST(GsmExchange, ATraceThatCannotBeWrittenIsToldOnceAndLogged)
{
    const std::pair<const char *, std::function<bool(const QString &)>> nodes[] = {
        {"to jest potok (FIFO), nie zwykły plik",
         [](const QString &path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }},
        {"to jest folder, nie zwykły plik", [](const QString &path) { return QDir().mkdir(path); }},
    };
    for (const auto &[says, make] : nodes) {
        SCOPED_TRACE(says);
        QTemporaryDir dir;
        const DailyLogGrowth log;
        GsmRig rig(Build::XJ, 103);
        rig.x.setTitle(QStringLiteral("Konfigurator"));
        const QString path = dir.filePath(QStringLiteral("gsm.log"));
        ASSERT_TRUE(make(path));
        rig.x.trace().setPath(path);
        rig.x.trace().setEnabled(true);
        for (int run = 0; run < 2; ++run) {
            rig.x.readDevice(rig.usb);
            ASSERT_TRUE(rig.finish());
        }
        const QString box = QStringLiteral("Nie zapisano loga %1: %2; pozostawiono go bez zmian.")
                                .arg(platform::quotedPath(path), QString::fromUtf8(says));
        EXPECT_EQ(rig.messages(), (QStringList{box, kReadOk, kReadOk}));
        EXPECT_EQ(rig.dialogs.entries().first().kind, MsgKind::Warning);
        EXPECT_EQ(rig.dialogs.entries().first().caption, QStringLiteral("Konfigurator"));
        EXPECT_EQ(log.lines(box), 1) << log.since().toStdString();
    }
}

TEST(GsmModuleSim, AStateFileMustBeARegularFileOfAStatesSize)
{
    QTemporaryDir dir;
    const auto at = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    ASSERT_TRUE(QFile::link(at("nigdzie"), at("wiszacy")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero")));
    {
        QFile big(at("duzy"));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        ASSERT_TRUE(big.resize(200 * 1024 * 1024));
    }
    {
        QFile text(at("tekst"));
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("to nie jest stan\n");
    }
    const std::pair<const char *, const char *> refused[] = {
        {"fifo", "to jest potok (FIFO), nie zwykły plik"},
        {"folder", "to jest folder, nie zwykły plik"},
        {"zero", "to jest urządzenie, nie zwykły plik"},
        {"wiszacy", "który nie istnieje"},
        {"duzy", "plik jest zbyt duży"},
        {"tekst", "wiersz 1: oczekiwano „NN: HEX”"},
    };
    for (const auto &[name, says] : refused) {
        sim::GsmModuleSim module(simFamily(Build::XJ), 103);
        const QByteArray before = module.blockImage(blkAPN);
        QString error;
        EXPECT_FALSE(module.loadState(at(name), &error)) << name;
        EXPECT_TRUE(error.startsWith(platform::quotedPath(at(name)) + QStringLiteral(": ")))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QString::fromUtf8(says))) << error.toStdString();
        EXPECT_EQ(module.blockImage(blkAPN), before) << name;
    }
    // A file not there yet is a new state: the factory records.
    sim::GsmModuleSim fresh(simFamily(Build::XJ), 103);
    EXPECT_TRUE(fresh.loadState(at("nowy")));
}

TEST(GsmExchange, TheTraceCountsBytesOutsideAFrameInPolish)
{
    QTemporaryDir dir;
    GsmTrace trace(Build::XJ);
    trace.setPath(dir.filePath(QStringLiteral("gsm.log")));
    trace.setEnabled(true);
    trace.skipped(QByteArray("\x01\x02\x03", 3));
    QFile f(trace.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("\r\n-- pominięte bajty spoza ramki: 3 --\r\n"));
}

// A state file the simulator can no longer write (its folder gone) is said, never lost without a
// word; the module answers all the same.
TEST(GsmModuleSim, AStateThatCannotBeWrittenIsSaid)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("stan"));
    const QString path = QDir(folder).filePath(QStringLiteral("module.txt"));
    GsmRig rig(Build::KX, 1200);
    rig.module.setStateFile(path);
    QStringList said;
    QObject::connect(&rig.module, &sim::GsmModuleSim::stateNotSaved,
                     [&](const QString &why) { said << why; });
    rig.x.formToConfig = [&]() { return queueAllWrites(rig.x); };
    rig.x.writeDevice(rig.usb);
    ASSERT_TRUE(rig.finish());
    ASSERT_FALSE(said.isEmpty());
    said.removeDuplicates();
    EXPECT_EQ(said, QStringList(QStringLiteral("%1: folder %2 nie istnieje.")
                                    .arg(platform::quotedPath(path), platform::quotedPath(folder))));
}

TEST(GsmModuleSim, KeepsItsRecordsInTheStateFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("module.txt"));
    {
        GsmRig rig(Build::KX, 1200);
        rig.module.setStateFile(path);
        setFieldText(rig.x.records().FGSMNTP.Address, QStringLiteral("czas.example.org"));
        rig.x.formToConfig = [&]() { return queueAllWrites(rig.x); };
        rig.x.writeDevice(rig.usb);
        ASSERT_TRUE(rig.finish());
        EXPECT_EQ(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    }
    sim::GsmModuleSim again(simFamily(Build::KX), 1200);
    ASSERT_TRUE(again.loadState(path));
    EXPECT_EQ(fieldText(again.blockImage(blkNTP).mid(1, 65)), QStringLiteral("czas.example.org"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 16);
    EXPECT_TRUE(lines[3].startsWith("03: "));
    EXPECT_EQ(lines[3].size(), 4 + 2 * 61);

    QString error;
    EXPECT_FALSE(again.setStateText("0C: 0102\n", &error));
    EXPECT_EQ(error, QStringLiteral("wiersz 1: blok 0C musi mieć 72 B, a ma 2 B"));
    EXPECT_FALSE(again.setStateText("zz\n", &error));
    EXPECT_EQ(fieldText(again.blockImage(blkNTP).mid(1, 65)), QStringLiteral("czas.example.org"));
}

TEST(GsmModuleSim, ThePasswordGivenWinsOverTheStateFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("module.txt"));
    sim::GsmModuleSim stored(simFamily(Build::XJ), 103);
    stored.setPassword(QStringLiteral("zapisane"));
    ASSERT_TRUE(stored.saveState(path));

    // As gsm-sim --password podane --state module.txt: the password first, the state after it.
    GsmRig rig(Build::XJ, 103);
    rig.module.setPassword(QStringLiteral("podane"));
    ASSERT_TRUE(rig.module.loadState(path));
    EXPECT_EQ(fieldText(rig.module.blockImage(blkSecurity).mid(16, 21)), QStringLiteral("podane"));
    rig.gprs.loginPassword = QStringLiteral("podane");
    rig.x.readDevice(rig.gprs);
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(rig.messages(), QStringList{kReadOk});

    // Without a password given, the stored one holds.
    sim::GsmModuleSim plain(simFamily(Build::XJ), 103);
    ASSERT_TRUE(plain.loadState(path));
    EXPECT_EQ(fieldText(plain.blockImage(blkSecurity).mid(16, 21)), QStringLiteral("zapisane"));
}
