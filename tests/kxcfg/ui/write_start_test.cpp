// What "Programuj" checks and settles before the first frame leaves.
#include "tests/kxcfg/support/module_fixture.h"

#include "sim/kx/kx_sample_blocks.h"

#include "kxcfg/blocks/config_file_format.h"
#include "kxcfg/ui/block_codecs.h"
#include "kxcfg/ui/form_config_file.h"
#include "kxcfg/ui/write_start.h"
#include "platform/widgets/radio_group.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLineEdit>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace kxcfg;
using namespace kxtest;
using sim::Bytes;
using sim::sampleBlock;

namespace {

class WriteStartTest : public WindowTest
{
protected:
    // The window with the module's blocks read.
    TfrmGPRS1 *readWindow(int firmware, quint32 serial = 100000)
    {
        TfrmGPRS1 *f = &moduleWindow(firmware, serial);
        QList<int> blocks = {1, 2, 3};
        if (firmware >= 104 && firmware < 500)
            blocks << 4 << 5 << 6 << 7 << 8 << 9 << 10 << 11 << 12;
        for (const int b : blocks)
            f->codecs().decodeBlock(b, reply(b, sampleBlock(firmware, b)));
        return f;
    }
};

TEST_F(WriteStartTest, TcpPortsAreComparedAsNumbers)
{
    const struct
    {
        int firmware;
        const char *port1;
        const char *port2;
        const char *own;
        const char *message; // empty: the write goes on
        const char *focus;
    } rows[] = {
        {105, "2222", "02222", "80", "Numery portów TCP dla interfejsów nie mogą być takie same.",
         "edTCPPortNr2"},
        {105, "2222", "2223", "02222",
         "Numery portów TCP dla interfejsu i konfiguracji nie mogą być takie same.", "edOwnHTTPPort"},
        {105, "2222", "080", "80", "Numery portów TCP dla interfejsu i konfiguracji nie mogą być takie same.",
         "edOwnHTTPPort"},
        {105, "2222", "2223", "8080", "", ""},
        {1101, "2223", "0080", "80",
         "Numery portów TCP dla interfejsu i konfiguracji nie mogą być takie same.", "edOwnHTTPPort"},
        // A VA-1/ZO-3 has no port 1: it is not compared.
        {1101, "80", "2223", "80", "", ""},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.firmware << ": " << row.port1 << ", " << row.port2 << ", " << row.own);
        dialogs.clear();
        TfrmGPRS1 *f = readWindow(row.firmware);
        f->edTCPPortNr1->setText(QLatin1String(row.port1));
        f->edTCPPortNr2->setText(QLatin1String(row.port2));
        f->edOwnHTTPPort->setText(QLatin1String(row.own));
        const bool refused = *row.message != 0;
        EXPECT_EQ(f->writeStart().prepare(), !refused);
        if (!refused) {
            EXPECT_TRUE(dialogs.entries().isEmpty());
            continue;
        }
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(row.message)});
        EXPECT_EQ(f->PCTRL->currentWidget(), f->pgRPORT);
        EXPECT_EQ(f->focusWidget(), f->control(QLatin1String(row.focus)));
    }
}

TEST_F(WriteStartTest, AHiddenFirstPortEqualToTheSecondMovesOutOfTheWay)
{
    TfrmGPRS1 *f = readWindow(305, 100001);
    f->pnlPORT1->hide();
    f->edTCPPortNr1->setText(QStringLiteral("2223"));
    ASSERT_TRUE(f->writeStart().prepare());
    EXPECT_EQ(f->edTCPPortNr1->text(), QStringLiteral("65000"));
    EXPECT_EQ(f->codecs().encodeBlock(3).mid(2, 2), hex("FD E8"));
}

TEST_F(WriteStartTest, TheFieldRulesRunBeforeAnythingIsWritten)
{
    TfrmGPRS1 *f = readWindow(105);
    f->edPINGDelay->setText(QStringLiteral("5"));
    f->edPINGIP->setText(QStringLiteral("10.0.0.1"));
    f->edPulseRepeatInterval->setCurrentIndex(-1);
    f->ScheduleEntries[3].edFTPPort->setText(QString());
    ASSERT_TRUE(f->writeStart().prepare());
    EXPECT_EQ(f->edPINGDelay->text(), QStringLiteral("600"));
    EXPECT_EQ(f->edPINGIP->text(), QStringLiteral("010.000.000.001"));
    EXPECT_EQ(f->edPulseRepeatInterval->currentText(), QStringLiteral("15"));
    EXPECT_EQ(f->ScheduleEntries[3].edFTPPort->text(), QStringLiteral("21"));
}

// A value that cannot be written is named, and nothing is written.
TEST_F(WriteStartTest, AValueThatDoesNotFitIsNamed)
{
    const struct
    {
        int firmware;
        std::function<void(TfrmGPRS1 &)> spoil;
        const char *field;
        QWidget *TfrmGPRS1::*page;
    } rows[] = {
        {1101, [](TfrmGPRS1 &f) { f.edGetTimePort13->setText(QStringLiteral("70000")); },
         "Niepoprawna wartość w polu „Port TCP serwera” („70000”). Konfiguracja nie została zapisana.",
         &TfrmGPRS1::pgTIME},
        {1101, [](TfrmGPRS1 &f) { f.edGetTimeIP13->setText(QStringLiteral("10.0.0")); },
         "Niepoprawna wartość w polu „IP serwera” („10.0.0”). Konfiguracja nie została zapisana.",
         &TfrmGPRS1::pgTIME},
        // The pulses' list has a field of that caption too.
        {105, [](TfrmGPRS1 &f) { f.edSchedulerInterval->setText(QStringLiteral("x")); },
         "Niepoprawna wartość w polu „Interwał powtarzania [m]” w grupie „Aktywność harmonogramu” na "
         "zakładce „Harmonogram” („x”). Konfiguracja nie została zapisana.",
         &TfrmGPRS1::pgScheduler},
        {105, [](TfrmGPRS1 &f) { f.rgTryb->setItemIndex(-1); },
         "Niepoprawna wartość w polu „Tryb pracy”. Konfiguracja nie została zapisana.", nullptr},
        {105, [](TfrmGPRS1 &f) { f.cbDataBitsNr1->setCurrentIndex(-1); },
         "Niepoprawna wartość w polu „Format ramki (CLO)”. Konfiguracja nie została zapisana.",
         &TfrmGPRS1::pgRPORT},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.field);
        dialogs.clear();
        TfrmGPRS1 *f = readWindow(row.firmware);
        f->PCTRL->setCurrentWidget(f->pgUser);
        row.spoil(*f);
        EXPECT_FALSE(f->writeStart().prepare());
        EXPECT_EQ(dialogs.texts(), QStringList{QString::fromUtf8(row.field)});
        if (row.page) {
            EXPECT_EQ(f->PCTRL->currentWidget(), (*f).*row.page);
        }
    }
    // A time-server address not in the three-digit form is still an address.
    TfrmGPRS1 *f = readWindow(1101);
    f->edGetTimeIP13->setText(QStringLiteral("10.0.0.1"));
    ASSERT_TRUE(f->writeStart().prepare());
    EXPECT_EQ(f->codecs().encodeBlock(2).left(4), hex("0A 00 00 01"));
}

// A refusal names its field so that it can be found: with its group and page where a field the write
// takes has its caption too (the scheduler's start and the CSD window's), and where the field shows only
// once an option is ticked or an item chosen, with what to tick or choose. The form turns to it: its
// page in front and the focus on the field, or on the choice that shows it. Each refusal can be acted
// on: the choice made and the field filled, the write goes on.
TEST_F(WriteStartTest, ARefusalNamesAFieldThatCanBeFoundAndTurnsTheFormToIt)
{
    const QString notWritten = QStringLiteral(". Konfiguracja nie została zapisana.");
    const struct
    {
        const char *name;
        int firmware;
        std::function<void(TfrmGPRS1 &)> spoil;
        QString said;
        QWidget *TfrmGPRS1::*page;
        std::function<QWidget *(TfrmGPRS1 &)> focus;
        std::function<void(TfrmGPRS1 &)> mend; // as the technician acts on the box
    } rows[] = {
        {"a caption that stands twice", 105, [](TfrmGPRS1 &f) { f.edSchedulerStartMinute->clear(); },
         QStringLiteral("Niepoprawna wartość w polu „Minuta rozpoczęcia” w grupie „Aktywność harmonogramu” "
                        "na zakładce „Harmonogram” („”)") +
             notWritten,
         &TfrmGPRS1::pgScheduler, [](TfrmGPRS1 &f) { return f.edSchedulerStartMinute; },
         [](TfrmGPRS1 &f) { f.edSchedulerStartMinute->setText(QStringLiteral("5")); }},
        {"a port switched off", 105,
         [](TfrmGPRS1 &f) {
             f.cbDataBitsNr2->setCurrentIndex(-1);
             f.cbRS485Active->click();
         },
         QStringLiteral("Niepoprawna wartość w polu „Format ramki (RS-485)”") + notWritten +
             QStringLiteral("\nPole jest ukryte: aby je zobaczyć, zaznacz „Włączony (RS-485)”."),
         &TfrmGPRS1::pgRPORT, [](TfrmGPRS1 &f) { return f.cbRS485Active; },
         [](TfrmGPRS1 &f) {
             f.cbRS485Active->click();
             f.cbDataBitsNr2->setCurrentIndex(0);
             f.cbRS485Active->click();
         }},
        {"the meter's clock not set", 1101,
         [](TfrmGPRS1 &f) {
             f.edFirstPulseHour13->clear();
             f.cbPulseSynch13->click();
         },
         QStringLiteral("Niepoprawna wartość w polu „Godzina ustawiania” („”)") + notWritten +
             QStringLiteral("\nPole jest ukryte: aby je zobaczyć, zaznacz „Ustawiaj czas w liczniku”."),
         &TfrmGPRS1::pgTIME, [](TfrmGPRS1 &f) { return f.cbPulseSynch13; },
         [](TfrmGPRS1 &f) {
             f.cbPulseSynch13->click();
             f.edFirstPulseHour13->setText(QStringLiteral("13"));
         }},
        {"the time taken from the meter", 2100,
         [](TfrmGPRS1 &f) { f.edGetTimeIP13->setText(QStringLiteral("10.0.0")); },
         QStringLiteral("Niepoprawna wartość w polu „IP serwera” („10.0.0”)") + notWritten +
             QStringLiteral("\nPole jest ukryte: aby je zobaczyć, wybierz „serwera HTTP” lub „serwera NTP” w "
                            "polu „Pobieranie czasu z”."),
         &TfrmGPRS1::pgTIME, [](TfrmGPRS1 &f) { return f.rgTimeGet->button(0); },
         [](TfrmGPRS1 &f) {
             f.rgTimeGet->button(0)->click();
             f.edGetTimeIP13->setText(QStringLiteral("10.0.0.1"));
         }},
        {"a work mode without the scheduler", 105,
         [](TfrmGPRS1 &f) {
             f.edSchedulerStartHour->clear();
             f.rgTryb->setItemIndex(3);
         },
         QStringLiteral("Niepoprawna wartość w polu „Godzina rozpoczęcia” w grupie „Aktywność harmonogramu” "
                        "na zakładce „Harmonogram” („”)") +
             notWritten +
             QStringLiteral("\nPole jest ukryte: aby je zobaczyć, wybierz „GPRS - praca ciągła”, „GPRS + CSD "
                            "(MUX)” lub „GPRS + CSD (MUX) w oknie” w polu „Tryb pracy”."),
         // The work mode stands above the pages.
         &TfrmGPRS1::pgUser, [](TfrmGPRS1 &f) { return f.rgTryb->button(0); },
         [](TfrmGPRS1 &f) {
             f.rgTryb->button(0)->click();
             f.edSchedulerStartHour->setText(QStringLiteral("2"));
         }},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        dialogs.clear();
        TfrmGPRS1 *f = readWindow(row.firmware);
        f->show();
        f->cbMakeRaport->setChecked(false);
        f->PCTRL->setCurrentWidget(f->pgUser);
        row.spoil(*f);
        const QString line =
            QStringLiteral("Write - nie rozpoczęty: ") + QString(row.said).replace(u'\n', u' ');
        const int logged = kxLogLines(line);
        EXPECT_FALSE(f->writeStart().prepare());
        EXPECT_EQ(dialogs.texts(), QStringList{row.said});
        EXPECT_EQ(kxLogLines(line), logged + 1);
        EXPECT_EQ(f->PCTRL->currentWidget(), (*f).*row.page);
        QWidget *focused = row.focus(*f);
        EXPECT_EQ(f->focusWidget(), focused)
            << (f->focusWidget() ? f->focusWidget()->objectName().toStdString() : "");
        EXPECT_TRUE(focused->isVisibleTo(f->gbCfg));
        row.mend(*f);
        dialogs.clear();
        EXPECT_TRUE(f->writeStart().prepare()) << dialogs.texts().join(u'\n').toStdString();
        f->hide();
    }
}

// A configuration file holds numbers of the widest range of its kind (the large packets of a KXqm
// 21.00) and loads beside another firmware of the kind. Writing such a number to a module whose range
// is narrower is refused, naming the field, the value and the module's largest: it is not put in range
// unsaid.
TEST_F(WriteStartTest, ANumberPastTheModulesRangeIsSaidNotPutInRange)
{
    TfrmGPRS1 *f = readWindow(2100);
    f->edPacketSizeNr1->setText(QStringLiteral("2048"));
    const QString file = QDir(configFolder()).filePath(QStringLiteral("duze.kxqm"));
    ASSERT_TRUE(f->configFile().save(file, nullptr));
    f = readWindow(2000);
    f->edPacketSizeNr1->setText(QStringLiteral("1000"));
    QString error;
    ASSERT_TRUE(f->configFile().load(file, &error)) << error.toStdString();
    ASSERT_EQ(f->edPacketSizeNr1->text(), QStringLiteral("2048"));
    dialogs.clear();
    f->PCTRL->setCurrentWidget(f->pgUser);
    EXPECT_FALSE(f->writeStart().prepare());
    EXPECT_EQ(dialogs.texts(),
              QStringList{QStringLiteral(
                  "Wartość „2048” w polu „Rozmiar pakietu [B]” przekracza zakres odczytanego "
                  "modułu (KXqm, firmware 20.00): największa wartość to 1372. Konfiguracja nie "
                  "została zapisana.")});
    EXPECT_EQ(f->edPacketSizeNr1->text(), QStringLiteral("2048"));
    EXPECT_EQ(f->PCTRL->currentWidget(), f->pgRPORT);
    EXPECT_EQ(f->focusWidget(), f->edPacketSizeNr1);
    EXPECT_EQ(
        kxLogLines(QStringLiteral("Write - nie rozpoczęty: Wartość „2048” w polu „Rozmiar pakietu [B]”")), 1);
    // Within the module's range, the write goes on.
    f->edPacketSizeNr1->setText(QStringLiteral("1372"));
    EXPECT_TRUE(f->writeStart().prepare());
    QFile::remove(file);
}

TEST_F(WriteStartTest, NothingIsWrittenWithoutAModuleRead)
{
    auto f = windowWithModule(0);
    EXPECT_FALSE(f->writeStart().prepare());
    EXPECT_EQ(dialogs.entries().size(), 1);
}

// The device number for the report is asked for when the module does not tell it; the answer,
// with anything but digits blanked, is the number the report uses.
TEST_F(WriteStartTest, DeviceNumberForTheReport)
{
    const struct
    {
        int firmware;
        quint32 serial;
        bool report;
        const char *answer; // nullptr: not asked
        const char *number;
    } rows[] = {
        {2100, 0, true, "12-34a", "12 34 "},
        {105, 123456789, true, "0042", "0042"},
        {2100, 123456, true, nullptr, nullptr},
        {105, 123, false, nullptr, nullptr},
        {1101, 0, true, "777", "777"},
        {1101, 0, false, nullptr, nullptr},
        {103, 0, true, "55", "55"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.firmware << " serial " << row.serial << " report " << row.report);
        dialogs.clear();
        TfrmGPRS1 *f = readWindow(row.firmware, row.serial);
        f->cbMakeRaport->setChecked(row.report);
        if (row.answer)
            dialogs.inputAnswers.push_back(QString::fromUtf8(row.answer));
        ASSERT_TRUE(f->writeStart().prepare());
        const bool asked = !dialogs.entries().isEmpty();
        EXPECT_EQ(asked, row.answer != nullptr);
        if (asked) {
            EXPECT_EQ(platform::dialogWindowTitle(dialogs.entries().first().caption),
                      QStringLiteral("KXCFG – Podaj numer urządzenia"));
            EXPECT_EQ(dialogs.entries().first().text, QStringLiteral("Wprowadź numer:"));
        }
        EXPECT_EQ(f->writeStart().reportNumber(),
                  row.number ? std::optional<QString>(QString::fromUtf8(row.number)) : std::nullopt);
    }
}

} // namespace
