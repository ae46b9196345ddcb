// The configuration files: saving the configuration view, loading it back, and files that are
// not whole.
#include "tests/kxcfg/support/module_fixture.h"
#include "tests/kxcfg/support/schedule_samples.h"

#include "kxcfg/blocks/config_file_format.h"
#include "kxcfg/ui/block_codecs.h"
#include "kxcfg/ui/control_defaults.h"
#include "kxcfg/ui/field_rules.h"
#include "kxcfg/ui/form_config_file.h"
#include "kxcfg/ui/form_rules.h"
#include "kxcfg/ui/tfrm_templates.h"
#include "kxcfg/ui/write_start.h"
#include "kxcfg/widgets/check_list_box.h"
#include "platform/widgets/radio_group.h"

#include "platform/file_read.h"
#include "platform/ini_file.h"
#include "platform/win1250.h"
#include "tests/support/no_data_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace kxcfg;
using namespace kxtest;

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The lines of one file that the other does not have, each marked with the file's sign: empty when
// both hold the same lines.
QStringList differentLines(const QByteArray &a, const QByteArray &b)
{
    const QList<QByteArray> linesA = a.split('\n');
    const QList<QByteArray> linesB = b.split('\n');
    QStringList out;
    for (const QByteArray &line : linesA) {
        if (!linesB.contains(line))
            out << QStringLiteral("- ") + QString::fromLatin1(line.trimmed());
    }
    for (const QByteArray &line : linesB) {
        if (!linesA.contains(line))
            out << QStringLiteral("+ ") + QString::fromLatin1(line.trimmed());
    }
    return out;
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A value the module does not let the technician choose: a control switched off on its own (the
// character frame of an IrDA port), not merely within a group switched off by the work mode.
bool fixedByTheModule(const QWidget *w)
{
    return w->testAttribute(Qt::WA_ForceDisabled);
}

// How the option boxes are changed: each to the other state, or each ticked (so that every field a
// box governs is written).
enum class Boxes { AsRead, Flipped, Ticked };

// Gives the control another value than it holds, as the technician could: another choice the module
// offers, a text its key filter takes (then left, its leave rule run), a number of its range. n
// tells values of like fields apart. False when there is none to give.
bool giveAnotherValue(TfrmGPRS1 &f, QWidget *w, int n, Boxes boxes)
{
    if (fixedByTheModule(w))
        return false;
    if (auto *b = qobject_cast<QCheckBox *>(w)) {
        f.rules().setChecked(b, boxes == Boxes::Ticked || !b->isChecked());
        return true;
    }
    if (auto *r = qobject_cast<QRadioButton *>(w)) {
        // The other button of its pair.
        for (QRadioButton *other :
             r->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly)) {
            if (!other->isChecked() && !fixedByTheModule(other)) {
                other->setChecked(true);
                return true;
            }
        }
        return false;
    }
    if (auto *g = qobject_cast<platform::RadioGroup *>(w)) {
        for (int i = 0; i < g->count(); ++i) {
            if (i != g->itemIndex() && !fixedByTheModule(g->button(i))) {
                g->setItemIndex(i);
                return true;
            }
        }
        return false;
    }
    if (auto *c = qobject_cast<QComboBox *>(w)) {
        if (c->count() < 2)
            return false;
        c->setCurrentIndex(c->currentIndex() == 0 ? 1 : 0);
        return true;
    }
    if (auto *l = qobject_cast<CheckListBox *>(w)) {
        for (int i = 0; i < l->count(); ++i)
            l->setChecked(i, !l->isChecked(i));
        return true;
    }
    auto *e = qobject_cast<QLineEdit *>(w);
    if (!e)
        return false;
    QStringList candidates;
    if (const std::optional<NumericRange> range = f.fieldRules().rangeOf(e->objectName())) {
        candidates << QString::number(range->maximum - 1 - n % 3)
                   << QString::number(range->minimum + 1 + n % 3);
    } else {
        candidates << QStringLiteral("010.020.030.%1").arg(100 + n % 100)
                   << QStringLiteral("+4%1").arg(100 + n % 900) << QString::number(400 + n % 500)
                   << QStringLiteral("tekst%1").arg(n);
    }
    const QString before = e->text();
    for (const QString &c : std::as_const(candidates)) {
        if (c == before || c.size() > e->maxLength() || !f.fieldRules().accepts(e, c))
            continue;
        e->setText(c);
        f.fieldRules().leave(e);
        return e->text() != before;
    }
    return false;
}

// The blocks a write of the form would send, in order, with the reading scripts of the schedule
// entries blanked: configuration files do not keep them.
QList<QByteArray> blocksAWriteSends(TfrmGPRS1 &f)
{
    constexpr int ScriptOffset = 497;
    constexpr int ScriptSize = 512;
    QList<QByteArray> out;
    for (const int block : f.codecs().blocksToWrite()) {
        QByteArray bytes = f.codecs().encodeBlock(block);
        if (block >= 5)
            bytes.replace(ScriptOffset, ScriptSize, QByteArray(ScriptSize, '\0'));
        out << bytes;
    }
    return out;
}

// A session of the window reads a module of that firmware, as the simulator holds it.
void readModule(TfrmGPRS1 &f, int firmware)
{
    f.sessionStarting(LinkInterface::OptoUsb);
    f.codecs().resetForSession();
    useModule(f, firmware, 100000);
    readSampleModule(f, firmware);
}

class ConfigFileTest : public WindowTest
{
protected:
    void TearDown() override
    {
        QDir(configFolder()).removeRecursively();
        WindowTest::TearDown();
    }
    QString path(const char *name) const { return QDir(configFolder()).filePath(QLatin1String(name)); }

    // Changes a control of every kind, so that a load has something to put back.
    static void changeEveryKind(TfrmGPRS1 &f)
    {
        f.rgTryb->setItemIndex(0);
        f.edAPN->setText(QStringLiteral("inny"));
        f.cbPing->setChecked(false);
        f.clbSchedulerMonthDays->setChecked(4, true);
        f.cbDataBitsNr2->setCurrentIndex(0);
        f.ScheduleEntries[3].rb485->setChecked(true);
        f.ScheduleEntries[0].edFTPPass->setText(QStringLiteral("inne"));
    }
};

TEST_F(ConfigFileTest, TheKeysOfAFile)
{
    const QList<ConfigKey> &keys = configFileKeys();
    EXPECT_EQ(keys.size(), 200);
    EXPECT_EQ(keys.first().key, QStringLiteral("RGTRYB"));
    EXPECT_EQ(keys.last().key, QStringLiteral("EDPREFIX"));
    QStringList names;
    for (const ConfigKey &k : keys)
        names << k.key;
    EXPECT_TRUE(names.contains(QStringLiteral("clbSchedulerMonthDays2")));
    EXPECT_TRUE(names.contains(QStringLiteral("clbSchedulerWeekDays6")));
    EXPECT_EQ(names.indexOf(QStringLiteral("EDS2FTPPASS")) - names.indexOf(QStringLiteral("CBS1ACTIVE")), 23);
    // The time-sync interval of a VA-1/ZO-3 or KXqm after its server's address and port.
    EXPECT_EQ(names.indexOf(QStringLiteral("EDGGETTIMEINTERVAL13")),
              names.indexOf(QStringLiteral("EDGGETTIMEPORT13")) + 1);
    // Every key stands for a control of the window.
    auto f = windowWithModule(105, 100000);
    for (const ConfigKey &k : keys)
        EXPECT_NE(f->control(k.control), nullptr) << k.key.toStdString();
}

TEST_F(ConfigFileTest, EachKindOfModuleSavesAndLoadsItsConfiguration)
{
    const struct
    {
        int firmware;
        const char *extension;
    } kinds[] = {{103, "kxms"}, {105, "kxms"}, {1101, "kx13"}, {2100, "kxqm"}};
    for (const auto &kind : kinds) {
        SCOPED_TRACE(kind.firmware);
        TfrmGPRS1 &f = moduleWindow(kind.firmware, 100000);
        readSampleModule(f, kind.firmware);
        // A text that ini readers would trim or unquote, and a Polish letter.
        f.edAPN->setText(QStringLiteral("łącze.pl"));
        f.ScheduleEntries[1].edFTPPass->setText(QStringLiteral(" \"tajne\" "));
        const ConfigValues saved = f.configFile().values();

        const QString file = path("modul.x");
        dialogs.fileAnswers.push_back(file);
        f.btnSaveCfg->click();
        ASSERT_EQ(dialogs.entries().size(), 1);
        EXPECT_EQ(dialogs.entries().last().type, platform::DialogRecorder::Type::SaveFile);
        EXPECT_EQ(dialogs.entries().last().folder, configFolder());
        EXPECT_TRUE(dialogs.entries().last().filter.contains(QLatin1String(kind.extension)));
        struct stat st
        {
        };
        ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        const QByteArray bytes = readFile(file);
        EXPECT_TRUE(bytes.startsWith("[CFG]\r\nRGTRYB="));
        EXPECT_TRUE(bytes.contains(platform::toWin1250(QStringLiteral("EDAPN=łącze.pl\r\n"))));
        // The section, its 200 keys, and the kind and firmware of the module the file was saved for.
        EXPECT_EQ(bytes.count("\r\n"), 203);
        EXPECT_TRUE(bytes.endsWith("\r\nDEVICEKIND=" + QByteArray(kind.extension) +
                                   "\r\nFIRMWARE=" + QByteArray::number(kind.firmware) + "\r\n"));

        changeEveryKind(f);
        dialogs.fileAnswers.push_back(file);
        f.btnLoadCfg->click();
        EXPECT_EQ(dialogs.entries().size(), 2) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
        const ConfigValues loaded = f.configFile().values();
        EXPECT_EQ(loaded.texts, saved.texts);
        EXPECT_EQ(loaded.numbers, saved.numbers);
        dialogs.clear();
        QFile::remove(file);
    }
}

// Every value a write sends survives its file, for every kind of module the program writes. The
// form read from the module, every control the write takes a value from (as the write's own mapping
// lists them) is given another value than the module's, saved, and loaded into a window that has read
// no module: it takes the file without a word. That window then reads a module of the kind and loads
// the file again: the blocks it would write are those the first window would write, the reading
// scripts (which configuration files do not keep) left out. The boxes are flipped in one round and
// all ticked in another, so that every field a box governs is written; a file saved as the module
// was read is a round of its own (a ROr-u's NTP server among its values).
TEST_F(ConfigFileTest, EveryValueAWriteSendsSurvivesItsFileForEveryKind)
{
    const struct
    {
        int firmware;
        const char *name;
    } kinds[] = {{103, "ROr-u below 1.04"}, {105, "ROr-u 1.04 and later"}, {1000, "VA-1/ZO-3 10.xx"},
                 {1101, "VA-1/ZO-3 11.xx"}, {2000, "KXqm 20.xx"},          {2100, "KXqm 21.xx"}};
    const struct
    {
        Boxes boxes;
        const char *name;
    } rounds[] = {
        {Boxes::AsRead, "as read"}, {Boxes::Flipped, "boxes flipped"}, {Boxes::Ticked, "boxes ticked"}};
    for (const auto &kind : kinds) {
        for (const auto &round : rounds) {
            SCOPED_TRACE(std::string(kind.name) + ", " + round.name);
            TfrmGPRS1 &f = moduleWindow(kind.firmware, 100000);
            readSampleModule(f, kind.firmware);
            const QList<QWidget *> written = f.codecs().writtenControls();
            ASSERT_FALSE(written.isEmpty());
            if (round.boxes != Boxes::AsRead) {
                QStringList read;
                for (const QWidget *w : written)
                    read << controlValueText(w);
                for (qsizetype i = 0; i < written.size(); ++i) {
                    EXPECT_TRUE(giveAnotherValue(f, written[i], int(i), round.boxes) ||
                                fixedByTheModule(written[i]))
                        << written[i]->objectName().toStdString();
                }
                // Each holds another value than the module's (a box ticked in the round of ticks may
                // have been so), and the write takes them all.
                for (qsizetype i = 0; i < written.size(); ++i) {
                    const bool sameAllowed =
                        fixedByTheModule(written[i]) ||
                        (round.boxes == Boxes::Ticked && qobject_cast<QCheckBox *>(written[i]));
                    if (!sameAllowed) {
                        EXPECT_NE(controlValueText(written[i]), read[i])
                            << written[i]->objectName().toStdString();
                    }
                }
                for (const FieldProblem &p : f.codecs().checkForWrite())
                    ADD_FAILURE() << "the write refuses "
                                  << (p.control ? p.control->objectName().toStdString() : "?") << ": "
                                  << p.reason.toStdString();
            }
            const QList<QByteArray> sent = blocksAWriteSends(f);
            const QString file = path("runda.cfg");
            QString error;
            ASSERT_TRUE(f.configFile().save(file, &error)) << error.toStdString();

            auto fresh = std::make_unique<TfrmGPRS1>();
            dialogs.clear();
            dialogs.fileAnswers.push_back(file);
            fresh->btnLoadCfg->click();
            EXPECT_EQ(dialogs.texts(), QStringList()) << "a window that has read no module";
            // It shows the speeds at their rates, in the lists of the firmware the file names, and
            // saves the file back as it was.
            EXPECT_EQ(fresh->cbSpeedNr1->currentText(), f.cbSpeedNr1->currentText());
            EXPECT_EQ(fresh->cbSpeedNr2->currentText(), f.cbSpeedNr2->currentText());
            const QString again = path("znowu.cfg");
            ASSERT_TRUE(fresh->configFile().save(again, &error)) << error.toStdString();
            EXPECT_EQ(differentLines(readFile(file), readFile(again)), QStringList());
            EXPECT_EQ(readFile(again), readFile(file));
            // So does a file of an earlier version, which does not name the firmware, loaded after it:
            // the speeds shown where every firmware of the kind has the same lists (a ROr-u's are kept
            // as the file has them).
            const QByteArray older =
                readFile(file).replace("FIRMWARE=" + QByteArray::number(kind.firmware) + "\r\n", "");
            writeFile(again, older);
            ASSERT_TRUE(fresh->configFile().load(again, &error)) << error.toStdString();
            if (kind.firmware >= 1000) {
                EXPECT_EQ(fresh->cbSpeedNr2->currentText(), f.cbSpeedNr2->currentText());
            }
            ASSERT_TRUE(fresh->configFile().save(again, &error)) << error.toStdString();
            EXPECT_EQ(differentLines(older, readFile(again)), QStringList());
            readModule(*fresh, kind.firmware);
            dialogs.clear();
            dialogs.fileAnswers.push_back(file);
            fresh->btnLoadCfg->click();
            EXPECT_EQ(dialogs.texts(), QStringList()) << "the window that has read the module";
            const QList<QByteArray> loaded = blocksAWriteSends(*fresh);
            ASSERT_EQ(loaded.size(), sent.size());
            for (qsizetype i = 0; i < sent.size(); ++i)
                EXPECT_EQ(loaded[i], sent[i]) << "block " << f.codecs().blocksToWrite()[i];
            dialogs.clear();
        }
    }
}

// A file written to another module than it was saved from: one saved in a window that has read no
// module (the technician typed an APN and nothing else) over a module of each kind, and each firmware's
// file over each other firmware of its kind (its every field given another value than the module's,
// its boxes ticked; among them the values every firmware of the kind takes: a packet size of the older
// firmware's range, a time server the older VA-1/ZO-3 has, speeds every list has), and a KXqm's file
// saved before the time-sync interval was kept. Loaded after the module's read, the file says which
// fields kept the module's values, the write starts without a refusal, and sends what the file held
// and, for the rest, what the module held: the blocks are those of the module read with a file that
// holds the file's values where it gives one and the module's elsewhere (a file whole, taken as it is).
// A value the file gives is any but no choice, an empty number, address or port, and a field of the
// second restart, the restart by a call or the scheduler in a file of a ROr-u below 1.04.
TEST_F(ConfigFileTest, AFileWritesToEveryModuleOfItsKindWithTheModulesOwnWhereItGivesNoValue)
{
    constexpr int Fresh = 0;
    const struct
    {
        int from; // Fresh: a window that has read no module
        int to;
        const char *without = nullptr; // a key the file lacks
    } rows[] = {
        {Fresh, 103},
        {Fresh, 105},
        {Fresh, 1000},
        {Fresh, 1101},
        {Fresh, 2000},
        {Fresh, 2100},
        {103, 105},
        {105, 103},
        {1000, 1101},
        {1101, 1000},
        {2000, 2100},
        {2100, 2000},
        {2100, 2100, "EDGGETTIMEINTERVAL13"},
        {1101, 1101, "EDGGETTIMEINTERVAL13"},
    };
    const QString file = path("plik.cfg");
    const QString own = path("modul.cfg");
    const QString merged = path("razem.cfg");
    for (const auto &row : rows) {
        SCOPED_TRACE(testing::Message()
                     << row.from << " to " << row.to << ' ' << (row.without ? row.without : ""));
        // The file.
        auto fresh = std::make_unique<TfrmGPRS1>();
        TfrmGPRS1 &source = row.from == Fresh ? *fresh : moduleWindow(row.from, 100000);
        if (row.from == Fresh) {
            source.edAPN->setText(QStringLiteral("moje.apn"));
        } else {
            readSampleModule(source, row.from);
            const QList<QWidget *> written = source.codecs().writtenControls();
            for (qsizetype i = 0; i < written.size(); ++i)
                giveAnotherValue(source, written[i], int(i), Boxes::Ticked);
            source.edPacketSizeNr1->setText(QStringLiteral("1000"));
            source.edTCPPortNr1->setText(QStringLiteral("2001"));
            source.edTCPPortNr2->setText(QStringLiteral("2002"));
            source.edOwnHTTPPort->setText(QStringLiteral("8081"));
            if (source.rgTimeGet->isItemEnabled(0))
                source.rgTimeGet->setItemIndex(0);
            for (QComboBox *speeds : {source.cbSpeedNr1, source.cbSpeedNr2}) {
                if (speeds->count() > 0)
                    speeds->setCurrentIndex(speeds->findText(QStringLiteral("9600")));
            }
        }
        ASSERT_TRUE(source.configFile().save(file, nullptr));
        if (row.without) {
            QByteArray bytes = readFile(file);
            const qsizetype at = bytes.indexOf("\r\n" + QByteArray(row.without) + '=') + 2;
            bytes.remove(at, bytes.indexOf("\r\n", at) + 2 - at);
            writeFile(file, bytes);
        }
        const std::optional<ConfigValues> given = parseConfigFile(readFile(file), nullptr);
        ASSERT_TRUE(given);

        // Loaded after the module's read, and written.
        TfrmGPRS1 &f = moduleWindow(row.to, 100000);
        readSampleModule(f, row.to);
        ASSERT_TRUE(f.configFile().save(own, nullptr));
        dialogs.clear();
        dialogs.fileAnswers.push_back(file);
        f.btnLoadCfg->click();
        // A file that gives every field a value says nothing.
        const bool gaps = row.from == Fresh || row.without || (row.from < 104 && row.to >= 104);
        ASSERT_EQ(dialogs.texts().size(), gaps ? 1 : 0) << dialogs.texts().join(u'\n').toStdString();
        if (gaps) {
            EXPECT_EQ(dialogs.entries().constLast().kind, platform::MsgKind::Warning);
            EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("zachowały wartości modułu")))
                << dialogs.texts()[0].toStdString();
        }
        if (row.without) {
            EXPECT_TRUE(dialogs.texts()[0].split(u'\n').contains(
                QStringLiteral("„Funkcje związane z czasem”: „Interwał pobierania [godz.]”")))
                << dialogs.texts()[0].toStdString();
            EXPECT_EQ(f.edGetTimeInterval13->text(), QStringLiteral("24"));
        }
        f.cbMakeRaport->setChecked(false);
        dialogs.clear();
        EXPECT_TRUE(f.writeStart().prepare()) << dialogs.texts().join(u'\n').toStdString();
        const QList<QByteArray> sent = blocksAWriteSends(f);

        // What it should send: the module read, with a file of the file's values where it gives one.
        const std::optional<ConfigValues> module = parseConfigFile(readFile(own), nullptr);
        ASSERT_TRUE(module);
        ConfigValues both = *module;
        const QList<ConfigKey> &keys = configFileKeys();
        bool speedsGiven = false;
        for (qsizetype i = 0; i < keys.size(); ++i) {
            QWidget *control = f.control(keys[i].control);
            const auto *edit = qobject_cast<QLineEdit *>(control);
            const bool noChoice = keys[i].kind == ConfigKind::Index && given->numbers[i] < 0;
            const bool noText = edit && given->texts[i].isEmpty() && f.fieldRules().needsText(edit);
            const bool olderRoru =
                row.from >= 100 && row.from < 104 && row.to >= 104 &&
                (f.gbRestart2->isAncestorOf(control) || f.gbCLIPRestart->isAncestorOf(control) ||
                 f.pgScheduler->isAncestorOf(control));
            if (given->defaulted.contains(i) || noChoice || noText || olderRoru)
                continue;
            both.texts[i] = given->texts[i];
            both.numbers[i] = given->numbers[i];
            speedsGiven = speedsGiven || control == f.cbSpeedNr2;
        }
        if (speedsGiven)
            both.firmware = given->firmware;
        writeFile(merged, composeConfigFile(both));
        TfrmGPRS1 &expected = moduleWindow(row.to, 100000);
        readSampleModule(expected, row.to);
        dialogs.clear();
        dialogs.fileAnswers.push_back(merged);
        expected.btnLoadCfg->click();
        // Whole, and taken as it is (what a ROr-u 1.03 lacks is the module's here too).
        for (const platform::DialogRecorder::Entry &e : dialogs.entries()) {
            if (e.type == platform::DialogRecorder::Type::Message) {
                EXPECT_EQ(e.kind, platform::MsgKind::Warning) << e.text.toStdString();
            }
        }
        expected.cbMakeRaport->setChecked(false);
        ASSERT_TRUE(expected.writeStart().prepare());
        const QList<QByteArray> wanted = blocksAWriteSends(expected);
        ASSERT_EQ(sent.size(), wanted.size());
        for (qsizetype i = 0; i < sent.size(); ++i)
            EXPECT_EQ(sent[i], wanted[i]) << "block " << expected.codecs().blocksToWrite()[i];
    }
}

// The speeds of a file are the rates they were on the firmware it was saved from (a ROr-u's lists begin
// at 600 below 1.04 and at 1200 from it on; port 2 has 38400 on 3.xx and 4.xx): over a module of
// another firmware the same rates are selected, and written; a rate the module's list lacks refuses
// the file, naming the field, the rate and the module, and the form stays as it was.
TEST_F(ConfigFileTest, ASpeedIsItsRateOnEveryFirmwareAndOneTheModuleLacksIsRefused)
{
    const auto lacks = [](const char *rate, int port, const char *from, const char *module) {
        return QStringLiteral(
                   "prędkość %1 (wartość „%2” klucza CBSPEEDNR%3, zapisana dla firmware %4) nie jest "
                   "dostępna w polu „Prędkość [Baud] (%5)” dla odczytanego modułu (ROr-u, firmware "
                   "%6).")
            .arg(QLatin1String(rate))
            .arg(QLatin1String(rate) == QLatin1String("600") ? 0 : 5)
            .arg(port)
            .arg(QLatin1String(from), port == 1 ? QStringLiteral("CLO") : QStringLiteral("RS-485"),
                 QLatin1String(module));
    };
    const struct
    {
        int from;
        const char *port1;
        const char *port2;
        int to;
        QString refused; // empty: the file is taken
    } rows[] = {
        {103, "1200", "19200", 105, {}},
        {103, "9600", "2400", 105, {}},
        {105, "1200", "19200", 103, {}},
        {105, "2400", "9600", 103, {}},
        {105, "4800", "19200", 305, {}},
        {103, "600", "4800", 105, lacks("600", 1, "01.03", "01.05")},
        {103, "4800", "600", 105, lacks("600", 2, "01.03", "01.05")},
        {305, "9600", "38400", 103, lacks("38400", 2, "03.05", "01.03")},
        {305, "9600", "38400", 105, lacks("38400", 2, "03.05", "01.05")},
    };
    // The speed code a write sends for a rate: 600 Bd 1 .. 38400 Bd 7.
    const auto code = [](const QString &rate) {
        return int(QStringList{"600", "1200", "2400", "4800", "9600", "19200", "38400"}.indexOf(rate)) + 1;
    };
    const QString file = path("predkosci.kxms");
    for (const auto &row : rows) {
        SCOPED_TRACE(QStringLiteral("%1 to %2: %3, %4")
                         .arg(row.from)
                         .arg(row.to)
                         .arg(row.port1, row.port2)
                         .toStdString());
        TfrmGPRS1 &f = moduleWindow(row.from, 100000);
        readSampleModule(f, row.from);
        // A work mode every firmware offers: the 1602 firmware has no other.
        f.rgTryb->setItemIndex(0);
        f.cbSpeedNr1->setCurrentIndex(f.cbSpeedNr1->findText(QLatin1String(row.port1)));
        f.cbSpeedNr2->setCurrentIndex(f.cbSpeedNr2->findText(QLatin1String(row.port2)));
        ASSERT_EQ(f.cbSpeedNr1->currentText(), QLatin1String(row.port1));
        ASSERT_EQ(f.cbSpeedNr2->currentText(), QLatin1String(row.port2));
        ASSERT_TRUE(f.configFile().save(file, nullptr));

        moduleWindow(row.to, 100000);
        readSampleModule(f, row.to);
        const ConfigValues before = f.configFile().values();
        const int refusals = kxLogLines(QStringLiteral("LoadCfg - Nie można wczytać konfiguracji."));
        dialogs.clear();
        dialogs.fileAnswers.push_back(file);
        f.btnLoadCfg->click();
        if (row.refused.isEmpty()) {
            // A file of 1.03 has no scheduler and no second restart: the module keeps its own, and says
            // so; nothing is said of the speeds.
            EXPECT_EQ(dialogs.texts().size(), row.from < 104 && row.to >= 104 ? 1 : 0);
            for (const QString &said : dialogs.texts())
                EXPECT_FALSE(said.contains(QStringLiteral("Prędkość"))) << said.toStdString();
            EXPECT_EQ(f.cbSpeedNr1->currentText(), QLatin1String(row.port1));
            EXPECT_EQ(f.cbSpeedNr2->currentText(), QLatin1String(row.port2));
            const QByteArray block = f.codecs().encodeBlock(3);
            ASSERT_EQ(block.size(), 128);
            EXPECT_EQ((quint8(block[4]) >> 3) & 7, code(QLatin1String(row.port1)));
            EXPECT_EQ((quint8(block[7]) >> 3) & 7, code(QLatin1String(row.port2)));
            continue;
        }
        const QString said = QStringLiteral("Nie można wczytać konfiguracji.\n%1: %2")
                                 .arg(platform::quotedPath(file), row.refused);
        EXPECT_EQ(dialogs.texts(), QStringList{said});
        EXPECT_EQ(dialogs.entries().constLast().kind, platform::MsgKind::Error);
        EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - ") + QString(said).replace(u'\n', u' ')), 1);
        EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - Nie można wczytać konfiguracji.")), refusals + 1);
        EXPECT_EQ(f.configFile().values().texts, before.texts);
        EXPECT_EQ(f.configFile().values().numbers, before.numbers);
    }
    QFile::remove(file);
}

// A file of an earlier version does not name the firmware its speeds were taken on. Over a module read
// they are taken by their positions in its lists, as before; where a position is another rate on other
// firmware of the module's kind (every ROr-u's), a warning says which rates were chosen, with the fields
// that kept the module's values when some did, and the daily log has it once. A VA-1/ZO-3's or KXqm's
// positions are the same rates on every firmware: nothing is said.
TEST_F(ConfigFileTest, AFileThatDoesNotNameItsFirmwareTakesSpeedsByPositionAndSaysWhereThatIsUnsure)
{
    const QString file = path("dawny.cfg");
    const QString loaded =
        QStringLiteral("Konfigurację z pliku %1 wczytano, ale ").arg(platform::quotedPath(file));
    const auto byPosition = [](const char *module) {
        return QStringLiteral(
                   "dla którego firmware zapisano w nim prędkości portów (zapisała go wcześniejsza "
                   "wersja programu), a ta sama pozycja na liście prędkości oznacza w różnych wersjach "
                   "firmware modułu ROr-u różne prędkości. Prędkości wybrano według pozycji na liście "
                   "odczytanego modułu (ROr-u, firmware %1):")
            .arg(QLatin1String(module));
    };
    const QString check = QStringLiteral("Sprawdź je przed zapisem konfiguracji do modułu.");
    // The warning of a file that lacks no key: the rates chosen for port 1 and port 2.
    const auto chosen = [&](const char *module, const char *clo, const char *rs485) {
        return loaded + QStringLiteral("plik nie mówi, ") + byPosition(module) +
               QStringLiteral("\n„Prędkość [Baud] (CLO)”: %1\n„Prędkość [Baud] (RS-485)”: %2\n")
                   .arg(QLatin1String(clo), QLatin1String(rs485)) +
               check;
    };
    const struct
    {
        const char *name;
        int from;
        int to;
        bool withoutApn;
        QStringList speeds; // the speeds shown after the load
        QString said;       // empty: nothing
    } rows[] = {
        // The sample ROr-u 1.05 has 9600 and 4800 Bd: positions 3 and 2.
        {"ROr-u 1.05 into 1.03", 105, 103, false, {"4800", "2400"}, chosen("01.03", "4800", "2400")},
        {"ROr-u 1.05 into 1.05", 105, 105, false, {"9600", "4800"}, chosen("01.05", "9600", "4800")},
        {"ROr-u 1.05 into 1.05, without the APN",
         105,
         105,
         true,
         {"9600", "4800"},
         loaded +
             QStringLiteral(
                 "plik nie podaje wartości wszystkich pól. Pola, dla których nie ma w nim wartości, "
                 "zachowały wartości modułu (ROr-u, firmware 01.05):\n„Parametry APN”: „APN”\nPlik "
                 "nie mówi też, ") +
             byPosition("01.05") +
             QStringLiteral("\n„Prędkość [Baud] (CLO)”: 9600\n„Prędkość [Baud] (RS-485)”: 4800\n") + check},
        {"KXqm 21.00 into 20.00", 2100, 2000, false, {"", "9600"}, {}},
        {"VA-1/ZO-3 10.00 into 11.01", 1000, 1101, false, {"", "9600"}, {}},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TfrmGPRS1 &f = moduleWindow(row.from, 100000);
        readSampleModule(f, row.from);
        f.edAPN->setText(QStringLiteral("z.pliku"));
        ASSERT_TRUE(f.configFile().save(file, nullptr));
        QByteArray older = readFile(file);
        older.replace("FIRMWARE=" + QByteArray::number(row.from) + "\r\n", "");
        if (row.withoutApn)
            older.replace("EDAPN=z.pliku\r\n", "");
        writeFile(file, older);

        moduleWindow(row.to, 100000);
        readSampleModule(f, row.to);
        const int logged = kxLogLines(QStringLiteral("LoadCfg - "));
        dialogs.clear();
        dialogs.fileAnswers.push_back(file);
        f.btnLoadCfg->click();
        EXPECT_EQ(f.cbSpeedNr1->currentText(), row.speeds[0]);
        EXPECT_EQ(f.cbSpeedNr2->currentText(), row.speeds[1]);
        if (row.said.isEmpty()) {
            EXPECT_EQ(dialogs.texts(), QStringList());
            // Only the line of the file loaded whole.
            EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - ")), logged + 1);
            continue;
        }
        EXPECT_EQ(dialogs.texts(), QStringList{row.said});
        EXPECT_EQ(dialogs.entries().constLast().kind, platform::MsgKind::Warning);
        // The box on one line of the daily log.
        EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - ")), logged + 1);
        EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - ") + row.said.section(u'\n', 0, 0) + u' '), 1);
    }
    QFile::remove(file);
}

// A session that starts forgets the module read, and with it what that module did not offer: a file
// loaded before the next read shows its own choices (a work mode the 1602 firmware lacks, the CLO port
// of a ROr-u without it, the NTP server of a VA-1/ZO-3 10.00), none of them on an unavailable item;
// the next read of such a module holds them against it again.
TEST_F(ConfigFileTest, WhatAModuleDidNotOfferIsOpenOnceTheModuleIsForgotten)
{
    TfrmGPRS1 &f = moduleWindow(305, 100001);
    readSampleModule(f, 305);
    ASSERT_FALSE(f.rgTryb->isItemEnabled(2));
    ASSERT_FALSE(f.ScheduleEntries[3].rbCLO->isEnabled());
    writeFile(path("tryb.kxms"), "[CFG]\r\nRGTRYB=2\r\nRBS4CLO=1\r\n");
    // The next session, its module not read yet.
    f.sessionStarting(LinkInterface::OptoUsb);
    QString error;
    ASSERT_TRUE(f.configFile().load(path("tryb.kxms"), &error)) << error.toStdString();
    EXPECT_EQ(f.rgTryb->itemIndex(), 2);
    EXPECT_TRUE(f.rgTryb->isItemEnabled(2));
    EXPECT_TRUE(f.ScheduleEntries[3].rbCLO->isChecked());
    EXPECT_TRUE(f.ScheduleEntries[3].rbCLO->isEnabled());
    // The same module read: the file is held against it.
    useModule(f, 305, 100001);
    readSampleModule(f, 305);
    EXPECT_FALSE(f.rgTryb->isItemEnabled(2));
    EXPECT_FALSE(f.configFile().load(path("tryb.kxms"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("RGTRYB"))) << error.toStdString();

    TfrmGPRS1 &va = moduleWindow(1000, 100000);
    readSampleModule(va, 1000);
    ASSERT_FALSE(va.rgTimeGet->isItemEnabled(1));
    writeFile(path("ntp.kx13"), "[CFG]\r\nRGTRYB=0\r\nRGTIMEGET=1\r\n");
    va.sessionStarting(LinkInterface::OptoUsb);
    ASSERT_TRUE(va.configFile().load(path("ntp.kx13"), &error)) << error.toStdString();
    EXPECT_EQ(va.rgTimeGet->itemIndex(), 1);
    EXPECT_TRUE(va.rgTimeGet->isItemEnabled(1));
}

TEST_F(ConfigFileTest, WithoutAModuleTheFileIsAGprsCfg)
{
    auto f = std::make_unique<TfrmGPRS1>();
    f->btnSaveCfg->click();
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_EQ(dialogs.entries()[0].caption, QStringLiteral("Zapisz konfigurację"));
    EXPECT_EQ(dialogs.entries()[0].filter, QStringLiteral("GPRS-CFG (*.gprscfg)"));
    // A name without an extension gets the kind's.
    dialogs.fileAnswers.push_back(path("bez"));
    f->btnSaveCfg->click();
    EXPECT_TRUE(QFile::exists(path("bez.gprscfg")));
    f->btnLoadCfg->click();
    EXPECT_EQ(dialogs.entries().last().caption, QStringLiteral("Wczytaj konfigurację"));
}

// A fresh window offers the GPRS-CFG files first and lists a saved file of every kind beside them,
// so a KXqm configuration is chosen and loaded without typing its name.
TEST_F(ConfigFileTest, AFreshWindowsOpenDialogListsEveryConfigurationFile)
{
    const QString every = QStringLiteral(";;Wszystkie pliki konfiguracji (*.kxms *.kx13 *.kxqm *.gprscfg)");
    TfrmGPRS1 &source = moduleWindow(2100, 100000);
    readSampleModule(source, 2100);
    source.edAPN->setText(QStringLiteral("zapisany.apn"));
    ASSERT_TRUE(source.configFile().save(path("modul.kxqm"), nullptr));
    dialogs.fileAnswers.push_back(path("modul.kxqm"));
    source.btnLoadCfg->click();
    EXPECT_EQ(dialogs.entries().last().filter, QStringLiteral("KXqm (*.kxqm)") + every);

    auto fresh = std::make_unique<TfrmGPRS1>();
    dialogs.clear();
    dialogs.fileAnswers.push_back(path("modul.kxqm"));
    fresh->btnLoadCfg->click();
    ASSERT_EQ(dialogs.entries().size(), 1) << dialogs.texts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogs.entries()[0].type, platform::DialogRecorder::Type::OpenFile);
    EXPECT_EQ(dialogs.entries()[0].filter, QStringLiteral("GPRS-CFG (*.gprscfg)") + every);
    EXPECT_EQ(fresh->edAPN->text(), QStringLiteral("zapisany.apn"));
}

// The packet size of the large-packet modules is past the range of a window without a module or
// with an older firmware of the kind: the file's kind decides.
TEST_F(ConfigFileTest, AFileLoadsIntoAFreshWindowAndBesideAnotherFirmwareOfItsKind)
{
    TfrmGPRS1 &source = moduleWindow(2100, 100000);
    readSampleModule(source, 2100);
    source.edPacketSizeNr1->setText(QStringLiteral("2048"));
    ASSERT_TRUE(source.configFile().save(path("duze.kxqm"), nullptr));
    // The same values as an earlier version saved them with no module read: a file that says no kind
    // (nor firmware, which would tell it).
    writeFile(path("duze.gprscfg"),
              QByteArray(readFile(path("duze.kxqm"))).replace("DEVICEKIND=kxqm\r\nFIRMWARE=2100\r\n", ""));

    auto fresh = std::make_unique<TfrmGPRS1>();
    QString error;
    ASSERT_TRUE(fresh->configFile().load(path("duze.kxqm"), &error)) << error.toStdString();
    EXPECT_EQ(fresh->edPacketSizeNr1->text(), QStringLiteral("2048"));

    auto older = windowWithModule(2000, 100000);
    ASSERT_TRUE(older->configFile().load(path("duze.kxqm"), &error)) << error.toStdString();
    EXPECT_EQ(older->edPacketSizeNr1->text(), QStringLiteral("2048"));

    // A file of no kind is held to the window's module.
    auto none = std::make_unique<TfrmGPRS1>();
    EXPECT_FALSE(none->configFile().load(path("duze.gprscfg"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("EDPACKETSIZENR1"))) << error.toStdString();
    // Past even the kind's range.
    writeFile(path("za-duze.kxqm"),
              readFile(path("duze.kxqm")).replace("EDPACKETSIZENR1=2048", "EDPACKETSIZENR1=2049"));
    EXPECT_FALSE(fresh->configFile().load(path("za-duze.kxqm"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("EDPACKETSIZENR1"))) << error.toStdString();
}

// Which files a window takes. A file says which kind of module it was saved for, and a file of an
// earlier version, which does not, is known by its extension (kxms, kx13, kxqm; gprscfg and any
// other name: no kind). A window that has read no module takes a file of every kind; one that has
// read a module takes the files of its kind, from whichever firmware of the kind they were saved,
// and the files of no kind; a file of another kind is refused, naming both kinds (and, when its
// name was changed to another extension, saying so), and the form stays as it was. Each kind's
// contents under each extension, with and without the line that tells the kind.
TEST_F(ConfigFileTest, AWindowWithAModuleTakesOnlyTheFilesOfItsKind)
{
    enum Kind { None, Roru, Va1Zo3, Kxqm };
    const QString titles[] = {{},
                              QStringLiteral("ROr-u, KXm-sa v. 01.xx, 02.xx, 03.xx, 04.xx"),
                              QStringLiteral("KX-1, KX-3 v. 10.xx, 11.xx"),
                              QStringLiteral("KXqm v. 20.xx, 21.xx")};
    const char *const extensionOf[] = {"gprscfg", "kxms", "kx13", "kxqm"};
    // The extensions a file may have, with the kind each says; upper case is the same kind (and any
    // other name says none, as gprscfg does).
    const struct
    {
        const char *extension;
        Kind kind;
    } names[] = {{"kxms", Roru}, {"KX13", Va1Zo3}, {"kxqm", Kxqm}, {"gprscfg", None}};
    struct File
    {
        QString name;
        Kind kind;  // the kind of module the values were saved for
        bool tells; // the file says so
    };
    QList<File> files;
    const auto addUnderEveryName = [&](const QByteArray &bytes, const QString &stem, Kind kind, bool tells) {
        for (const auto &n : names) {
            const QString name = stem + QLatin1Char('.') + QLatin1String(n.extension);
            writeFile(path(name.toLatin1().constData()), bytes);
            files.append({name, kind, tells});
        }
    };
    const struct
    {
        int firmware;
        Kind kind;
    } savers[] = {{105, Roru}, {1100, Va1Zo3}, {2100, Kxqm}};
    for (const auto &m : savers) {
        TfrmGPRS1 &f = moduleWindow(m.firmware, 100000);
        readSampleModule(f, m.firmware);
        // Values every window takes, whatever module it has read: a window that has read no module
        // offers no NTP server, the large packets are the newer modules' own, and the position of a
        // speed in a file of an earlier version is said where it is another rate on other firmware.
        f.rgTimeServer->setItemIndex(0);
        f.edPacketSizeNr1->setText(QStringLiteral("512"));
        f.cbSpeedNr1->setCurrentIndex(-1);
        f.cbSpeedNr2->setCurrentIndex(-1);
        ASSERT_TRUE(f.configFile().save(path("zapis"), nullptr));
        const QByteArray bytes = readFile(path("zapis"));
        // An earlier version wrote neither the kind nor the firmware.
        const QByteArray told = "DEVICEKIND=" + QByteArray(extensionOf[m.kind]) +
                                "\r\nFIRMWARE=" + QByteArray::number(m.firmware) + "\r\n";
        ASSERT_TRUE(bytes.endsWith(told));
        addUnderEveryName(bytes, QStringLiteral("modul%1").arg(m.firmware), m.kind, true);
        addUnderEveryName(QByteArray(bytes).replace(told, ""), QStringLiteral("dawny%1").arg(m.firmware),
                          m.kind, false);
    }
    {
        auto fresh = std::make_unique<TfrmGPRS1>();
        ASSERT_TRUE(fresh->configFile().save(path("zapis"), nullptr));
        ASSERT_FALSE(readFile(path("zapis")).contains("DEVICEKIND"));
        addUnderEveryName(readFile(path("zapis")), QStringLiteral("pusty"), None, false);
    }

    const auto loadAll = [&](TfrmGPRS1 &f, Kind windowKind) {
        for (const File &file : files) {
            SCOPED_TRACE(file.name.toStdString());
            const QString suffix = QFileInfo(file.name).suffix();
            Kind named = None;
            for (const auto &n : names) {
                if (suffix == QLatin1String(n.extension))
                    named = n.kind;
            }
            const Kind kind = file.tells ? file.kind : named;
            const bool takes = windowKind == None || kind == None || kind == windowKind;
            const ConfigValues before = f.configFile().values();
            dialogs.clear();
            dialogs.fileAnswers.push_back(path(file.name.toLatin1().constData()));
            f.btnLoadCfg->click();
            if (takes) {
                // Into a window that has read a module, what the file holds no value for (the speeds
                // left unchosen, the fields of another kind) keeps the module's, and is said so.
                if (windowKind == None) {
                    EXPECT_TRUE(dialogs.texts().isEmpty())
                        << dialogs.texts().join(QLatin1Char('\n')).toStdString();
                }
                for (const platform::DialogRecorder::Entry &e : dialogs.entries()) {
                    if (e.type == platform::DialogRecorder::Type::Message) {
                        EXPECT_EQ(e.kind, platform::MsgKind::Warning) << e.text.toStdString();
                    }
                }
                continue;
            }
            const QString renamed =
                kind == named ? QString()
                              : QStringLiteral(" (zapisana jako *.%1, choć plik ma rozszerzenie .%2)")
                                    .arg(QLatin1String(extensionOf[kind]), suffix);
            ASSERT_EQ(dialogs.texts().size(), 1);
            EXPECT_EQ(dialogs.texts()[0],
                      QStringLiteral("Nie można wczytać konfiguracji.\n%1: to konfiguracja modułu %2%3, a "
                                     "odczytano moduł %4. Formularz pozostał bez zmian; dla tego modułu "
                                     "wczytaj plik *.%5 (albo *.gprscfg).")
                          .arg(platform::quotedPath(path(file.name.toLatin1().constData())), titles[kind],
                               renamed, titles[windowKind], configFileType(f.device()).extension));
            EXPECT_EQ(dialogs.entries().last().kind, platform::MsgKind::Error);
            EXPECT_EQ(f.configFile().values().texts, before.texts);
            EXPECT_EQ(f.configFile().values().numbers, before.numbers);
        }
    };
    {
        SCOPED_TRACE("no module read");
        auto fresh = std::make_unique<TfrmGPRS1>();
        loadAll(*fresh, None);
    }
    // Other firmware of each kind than the files were saved from.
    const struct
    {
        int firmware;
        Kind kind;
    } readers[] = {{103, Roru}, {1000, Va1Zo3}, {2000, Kxqm}};
    for (const auto &m : readers) {
        SCOPED_TRACE(m.firmware);
        TfrmGPRS1 &f = moduleWindow(m.firmware, 100000);
        readSampleModule(f, m.firmware);
        loadAll(f, m.kind);
    }
}

// A window that has read no module saves a file that says no kind, also over a file that said one.
TEST_F(ConfigFileTest, AFileSavedWithoutAModuleSaysNoKind)
{
    TfrmGPRS1 &roru = moduleWindow(105, 100000);
    readSampleModule(roru, 105);
    ASSERT_TRUE(roru.configFile().save(path("byl.kxms"), nullptr));
    ASSERT_TRUE(readFile(path("byl.kxms")).contains("\r\nDEVICEKIND=kxms\r\n"));
    auto fresh = std::make_unique<TfrmGPRS1>();
    ASSERT_TRUE(fresh->configFile().save(path("byl.kxms"), nullptr));
    EXPECT_FALSE(readFile(path("byl.kxms")).contains("DEVICEKIND"));
    EXPECT_FALSE(readFile(path("byl.kxms")).contains("FIRMWARE"));
    // And the file's kind is its name's again.
    TfrmGPRS1 &kxqm = moduleWindow(2100, 100000);
    readSampleModule(kxqm, 2100);
    QString error;
    EXPECT_FALSE(kxqm.configFile().load(path("byl.kxms"), &error));
    EXPECT_TRUE(error.contains(QStringLiteral("to konfiguracja modułu ROr-u, KXm-sa")))
        << error.toStdString();
}

// The rule by the kinds alone, each kind against its neighbours.
TEST_F(ConfigFileTest, TheKindOfAFileAgainstTheKindOfTheModule)
{
    const DeviceKind kinds[] = {DeviceKind::Unknown, DeviceKind::ROru, DeviceKind::VA1ZO3, DeviceKind::KXqm};
    for (const DeviceKind file : kinds) {
        for (const DeviceKind module : kinds) {
            const bool takes = file == DeviceKind::Unknown || module == DeviceKind::Unknown || file == module;
            EXPECT_EQ(configFileKindRefusal(file, module).isEmpty(), takes)
                << int(file) << " into " << int(module);
        }
    }
    EXPECT_EQ(configFileKind(QStringLiteral("/a/b.KxQm")), DeviceKind::KXqm);
    EXPECT_EQ(configFileKind(QStringLiteral("/a/kxqm")), DeviceKind::Unknown);
    EXPECT_EQ(configFileKind(QStringLiteral("b.kxqm.bak")), DeviceKind::Unknown);
    EXPECT_EQ(configFileKind(QStringLiteral("b.kx13")), DeviceKind::VA1ZO3);
    EXPECT_EQ(configFileKind(QStringLiteral("b.kxms")), DeviceKind::ROru);
}

// What the technician met: a ROr-u read, a KXqm file chosen among all configuration files. The
// form keeps the module's configuration, and writing it goes through.
TEST_F(ConfigFileTest, AKxqmFileBesideARoruIsRefusedAndTheFormStays)
{
    TfrmGPRS1 &source = moduleWindow(2100, 100000);
    readSampleModule(source, 2100);
    ASSERT_TRUE(source.configFile().save(path("kxqm.kxqm"), nullptr));

    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    const ConfigValues before = f.configFile().values();
    ASSERT_TRUE(f.cbCLOActive->isChecked());
    dialogs.clear();
    dialogs.fileAnswers.push_back(path("kxqm.kxqm"));
    f.btnLoadCfg->click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(
        dialogs.texts()[0].contains(QStringLiteral("to konfiguracja modułu KXqm v. 20.xx, 21.xx, a odczytano "
                                                   "moduł ROr-u, KXm-sa")));
    EXPECT_EQ(dialogs.entries().last().kind, platform::MsgKind::Error);
    EXPECT_EQ(f.configFile().values().numbers, before.numbers);
    EXPECT_TRUE(f.cbCLOActive->isChecked());
    EXPECT_GE(f.cbDataBitsNr1->currentIndex(), 0);
}

// A window that has read no module takes the default of each key a file lacks.
TEST_F(ConfigFileTest, MissingKeysTakeTheirDefaultsWhereNoModuleWasRead)
{
    auto fresh = std::make_unique<TfrmGPRS1>();
    TfrmGPRS1 &f = *fresh;
    writeFile(path("tryb.kxms"), "[CFG]\r\nRGTRYB=0\r\n");
    QString error;
    ASSERT_TRUE(f.configFile().load(path("tryb.kxms"), &error)) << error.toStdString();
    EXPECT_EQ(f.rgTryb->itemIndex(), 0);
    for (QCheckBox *box : {f.cbPing, f.cbPing_rez, f.cbGetTime, f.cbCLOActive, f.cbCLOCSDActive,
                           f.cbRS485Active, f.cbRS485CSDActive, f.cbMakeRestart, f.cbMakeRestart2})
        EXPECT_TRUE(box->isChecked()) << box->objectName().toStdString();
    for (QCheckBox *box :
         {f.cbPulseSynch, f.cbRemoteConfig, f.cbAllowRestart1, f.ScheduleEntries[0].cbActive})
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    for (const ScheduleEntryControls &e : f.ScheduleEntries) {
        EXPECT_TRUE(e.rb485->isChecked());
        EXPECT_TRUE(e.edFTPAddress->text().isEmpty());
    }
    EXPECT_EQ(f.edSchedulerStartHour->text(), QStringLiteral("0"));
    EXPECT_EQ(f.edSchedulerStartMinute->text(), QStringLiteral("5"));
    EXPECT_EQ(f.edSchedulerInterval->text(), QStringLiteral("0"));
    EXPECT_EQ(f.rgPulseType->itemIndex(), 0);
    EXPECT_EQ(f.edPulseRepeatInterval->currentIndex(), 0);
    EXPECT_TRUE(f.edAPN->text().isEmpty());
    EXPECT_FALSE(f.clbSchedulerMonthDays->isChecked(0));
    // The speed lists of no firmware: the position is held as the default gives it.
    const QList<ConfigKey> &keys = configFileKeys();
    const auto speed2 = std::find_if(keys.cbegin(), keys.cend(),
                                     [](const ConfigKey &k) { return k.key == QLatin1String("CBSPEEDNR2"); });
    EXPECT_EQ(f.configFile().values().numbers[speed2 - keys.cbegin()], 0);
}

// Over a module read, each key a file lacks keeps the value the module was read with (not one typed
// since): a file of the work mode alone changes the work mode alone, and says which fields kept the
// module's values.
TEST_F(ConfigFileTest, OverAModuleMissingKeysKeepTheModulesValues)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    ConfigValues read = f.configFile().values();
    ASSERT_EQ(f.rgTryb->itemIndex(), 2);
    f.edAPN->setText(QStringLiteral("wpisany"));
    f.cbPing->setChecked(false);
    writeFile(path("tryb.kxms"), "[CFG]\r\nRGTRYB=0\r\n");
    dialogs.fileAnswers.push_back(path("tryb.kxms"));
    f.btnLoadCfg->click();
    read.texts[0] = QStringLiteral("0");
    read.numbers[0] = 0;
    EXPECT_EQ(f.configFile().values().texts, read.texts);
    EXPECT_EQ(f.configFile().values().numbers, read.numbers);
    EXPECT_EQ(f.edAPN->text(), QStringLiteral("internet.test"));
    EXPECT_TRUE(f.cbPing->isChecked());
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_EQ(dialogs.entries().constLast().kind, platform::MsgKind::Warning);
    const QStringList lines = dialogs.texts()[0].split(u'\n');
    EXPECT_EQ(lines.first(), QStringLiteral("Konfigurację z pliku %1 wczytano, ale plik nie podaje wartości "
                                            "wszystkich pól. Pola, dla których nie ma w nim wartości, "
                                            "zachowały wartości modułu (ROr-u, firmware 01.05):")
                                 .arg(platform::quotedPath(path("tryb.kxms"))));
    for (const QString &line : {QStringLiteral("„Parametry APN”: wszystkie pola"),
                                QStringLiteral("„Kontrola sieci”: wszystkie pola"),
                                QStringLiteral("„Harmonogram 8”: wszystkie pola")})
        EXPECT_TRUE(lines.contains(line)) << line.toStdString() << '\n' << dialogs.texts()[0].toStdString();
    // The work mode came from the file.
    EXPECT_FALSE(dialogs.texts()[0].contains(QStringLiteral("Tryb pracy")));
    f.cbMakeRaport->setChecked(false);
    dialogs.clear();
    EXPECT_TRUE(f.writeStart().prepare()) << dialogs.texts().join(u'\n').toStdString();
}

// A file that lacks keys (cut short at the end of a line, or of a version that did not write them)
// loads and says so: a warning names the file and the fields the window shows that kept the module's
// values (over a module read) or took their defaults (in a window that has read none), by their
// places, a group as a whole only where the file lacks every field of it (shown or hidden by an option
// box), and the daily log has it once. Fields the window does not show for the module are not named,
// and a file that holds every key says nothing.
TEST_F(ConfigFileTest, AFileThatLacksKeysSaysWhichFieldsItDidNotGive)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    f.edAPN->setText(QStringLiteral("z.pliku"));
    ASSERT_TRUE(f.configFile().save(path("pelny.kxms"), nullptr));
    const QByteArray whole = readFile(path("pelny.kxms"));
    ASSERT_EQ(f.rgTryb->itemIndex(), 2); // GPRS + CSD: the CSD window is shown
    const ConfigValues read = f.configFile().values();
    // The section and its first seven keys, whole lines.
    qsizetype eight = 0;
    for (int line = 0; line < 8; ++line)
        eight = whole.indexOf("\r\n", eight) + 2;
    const QString fromModule =
        QStringLiteral("plik nie podaje wartości wszystkich pól. Pola, dla których nie "
                       "ma w nim wartości, zachowały wartości modułu (ROr-u, firmware "
                       "01.05):");
    const QString defaults = QStringLiteral("plik nie zawiera wartości wszystkich pól. Pola, których w nim "
                                            "brak, otrzymały wartości domyślne:");
    const struct
    {
        const char *name;
        bool fresh; // into a window that has read no module
        QByteArray bytes;
        QStringList lines; // the fields named, by their places; none: nothing said
        bool only = true;  // nothing else is said
    } rows[] = {
        {"cut to its first eight lines",
         false,
         whole.left(eight),
         {QStringLiteral("„Okno czasowe CSD”: „Godzina zakończenia”, „Minuta zakończenia”"),
          QStringLiteral("„Kontrola sieci”: wszystkie pola"),
          QStringLiteral("„Logowanie GPRS”: wszystkie pola"),
          QStringLiteral(
              "„Konfiguracja portów”: „Włączony (CLO)”, „Aktywny w CSD (CLO)”, „Port TCP (CLO)”, "
              "„Prędkość [Baud] (CLO)”, „Format ramki (CLO)”, „Włączony (RS-485)”, „Aktywny w CSD "
              "(RS-485)”, „Port TCP (RS-485)”, „Prędkość [Baud] (RS-485)”, „Format ramki (RS-485)”, "
              "„Rozmiar pakietu [B]”, „Przedawnienie pakietyzacji [ms]”, „KONFIGURACJA”"),
          QStringLiteral("„Harmonogram 8”: wszystkie pola"),
          QStringLiteral("„Dozwolony restart z numeru (CLIP)”: wszystkie pola")},
         false},
        {"without two keys of a group",
         false,
         QByteArray(whole).replace("EDPINGIP=", "X=").replace("EDS3FTPDIR=", "Y="),
         {QStringLiteral("„Kontrola sieci”: „IP dla PING”"),
          QStringLiteral("„Harmonogram 3”: „Katalog (FTP)”")}},
        {"without a day of the month",
         false,
         QByteArray(whole).replace("clbSchedulerMonthDays4=", "X="),
         {QStringLiteral("„Aktywność harmonogramu”: „Dni miesiąca”")}},
        // The pulses' box alone: the module's (ticked) keeps the group's other fields in sight, each
        // given by the file.
        {"without the pulses' box",
         false,
         QByteArray(whole).replace("CBPULSESYNCH=", "X="),
         {QStringLiteral("„Impulsy synch”: „Aktywność impulsów synchronizacji”")}},
        // Its default (unticked) hides them: they are fields of the group all the same, and the file
        // gave them.
        {"without the pulses' box, into a window that has read no module",
         true,
         QByteArray(whole).replace("CBPULSESYNCH=", "X="),
         {QStringLiteral("„Impulsy synch”: „Aktywność impulsów synchronizacji”")}},
        // The fields that have a default took it; those that have none are left empty, and said apart.
        {"cut to its first eight lines, into a window that has read no module",
         true,
         whole.left(eight),
         {QStringLiteral("„Autoryzacja”: wszystkie pola"),
          QStringLiteral("Pola, których w nim brak, a które nie mają wartości domyślnej, pozostały puste "
                         "(wczytany po odczycie modułu, plik pozostawi w nich wartości modułu):"),
          QStringLiteral("„Okno czasowe CSD”: „Godzina zakończenia”, „Minuta zakończenia”"),
          QStringLiteral("„Logowanie GPRS”: wszystkie pola")},
         false},
        // A VA-1/ZO-3's time server: a ROr-u has no such field.
        {"without a field the module does not have",
         false,
         QByteArray(whole).replace("EDGGETTIMEIP13=", "X="),
         {}},
        {"whole", false, whole, {}},
    };
    auto fresh = std::make_unique<TfrmGPRS1>();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        TfrmGPRS1 &w = row.fresh ? *fresh : f;
        writeFile(path("plik.kxms"), row.bytes);
        w.edAPN->setText(QStringLiteral("przed"));
        const int logged = kxLogLines(QStringLiteral("LoadCfg - "));
        dialogs.clear();
        dialogs.fileAnswers.push_back(path("plik.kxms"));
        w.btnLoadCfg->click();
        EXPECT_EQ(w.edAPN->text(), QStringLiteral("z.pliku"));
        if (row.lines.isEmpty()) {
            EXPECT_TRUE(dialogs.texts().isEmpty()) << dialogs.texts().join(u'\n').toStdString();
            // Only the line of the file loaded whole.
            EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - ")), logged + 1);
            continue;
        }
        ASSERT_EQ(dialogs.texts().size(), 1);
        const QString said = dialogs.texts()[0];
        EXPECT_EQ(dialogs.entries().constLast().kind, platform::MsgKind::Warning);
        const QString head = QStringLiteral("Konfigurację z pliku %1 wczytano, ale ")
                                 .arg(platform::quotedPath(path("plik.kxms"))) +
                             (row.fresh ? defaults : fromModule);
        EXPECT_TRUE(said.startsWith(head + u'\n')) << said.toStdString();
        EXPECT_TRUE(said.endsWith(QStringLiteral("\nSprawdź je przed zapisem konfiguracji do modułu.")))
            << said.toStdString();
        const QStringList lines = said.split(u'\n');
        for (const QString &line : row.lines)
            EXPECT_TRUE(lines.contains(line)) << line.toStdString() << "\n" << said.toStdString();
        if (row.only) {
            EXPECT_EQ(lines.size(), row.lines.size() + 2) << said.toStdString();
        }
        // The log line: the box on one line, the places apart.
        EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - ") + head + u' ' + lines.value(1)), 1);
        EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - ")), logged + 1);
    }
    // The fields the cut file lacks kept the module's values: the ping address is the module's.
    writeFile(path("plik.kxms"), whole.left(eight));
    ASSERT_TRUE(f.configFile().load(path("plik.kxms"), nullptr));
    EXPECT_EQ(f.edPINGIP->text(), QStringLiteral("008.008.008.008"));
    EXPECT_EQ(f.rgTryb->itemIndex(), 2);
    EXPECT_EQ(f.configFile().values().texts.mid(8), read.texts.mid(8));
    // Into the window that has read none they took their defaults: the ping address is empty.
    EXPECT_TRUE(fresh->edPINGIP->text().isEmpty());
}

// A file edited in a Windows editor begins with the UTF-8 byte-order mark and is UTF-8 after it: it
// loads as the file it was, into a window that has read no module and over the module, its Polish
// letters read as written; saved again, it is the program's own file (Windows-1250, one section
// "CFG"). A file whose text after the mark is no UTF-8 is refused, saying so.
TEST_F(ConfigFileTest, AFileSavedWithTheUtf8MarkLoadsAsItWas)
{
    TfrmGPRS1 &f = moduleWindow(2100, 100000);
    readSampleModule(f, 2100);
    f.edAPN->setText(QStringLiteral("łącze.pl"));
    ASSERT_TRUE(f.configFile().save(path("plik.kxqm"), nullptr));
    const ConfigValues saved = f.configFile().values();
    const QByteArray mark("\xEF\xBB\xBF");
    const QByteArray edited = mark + platform::fromWin1250(readFile(path("plik.kxqm"))).toUtf8();
    writeFile(path("edytowany.kxqm"), edited);

    auto fresh = std::make_unique<TfrmGPRS1>();
    for (TfrmGPRS1 *w : {fresh.get(), &f}) {
        SCOPED_TRACE(w == &f ? "over the module" : "no module read");
        w->edAPN->setText(QStringLiteral("przed"));
        dialogs.clear();
        dialogs.fileAnswers.push_back(path("edytowany.kxqm"));
        w->btnLoadCfg->click();
        EXPECT_EQ(dialogs.texts(), QStringList());
        EXPECT_EQ(w->edAPN->text(), QStringLiteral("łącze.pl"));
        EXPECT_EQ(w->configFile().values().texts, saved.texts);
        EXPECT_EQ(w->configFile().values().numbers, saved.numbers);
    }
    // Saved over it: the program's own file, whole.
    ASSERT_TRUE(f.configFile().save(path("edytowany.kxqm"), nullptr));
    EXPECT_EQ(readFile(path("edytowany.kxqm")), readFile(path("plik.kxqm")));

    writeFile(path("zly.kxqm"), mark + readFile(path("plik.kxqm")));
    QString error;
    EXPECT_FALSE(f.configFile().load(path("zly.kxqm"), &error));
    EXPECT_EQ(error,
              QStringLiteral("%1: plik zaczyna się znacznikiem UTF-8, ale dalej nie jest tekstem UTF-8.")
                  .arg(platform::quotedPath(path("zly.kxqm"))));
}

// A key given twice is said at the load, naming the value taken: the first, as ini readers take it (the
// program's own ini reader takes the same), and the values passed over, by their lines. A FIRMWARE of
// 1.03 above the file's own 1.05 reads the speeds in the lists of 1.03, as said.
TEST_F(ConfigFileTest, AKeyGivenTwiceIsSaidWithTheValueTaken)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    ASSERT_TRUE(f.configFile().save(path("plik.kxms"), nullptr));
    QByteArray bytes = readFile(path("plik.kxms"));
    ASSERT_TRUE(bytes.contains("\r\nCBSPEEDNR1=3\r\n"));
    bytes.replace("[CFG]\r\n", "[CFG]\r\nFIRMWARE=103\r\n");
    bytes.replace("\r\nCBSPEEDNR1=3\r\n", "\r\nCBSPEEDNR1=3\r\ncbSpeedNr1 = 4\r\n");
    bytes += "[CFG]\r\nEDAPN=inny\r\n";
    writeFile(path("dwa.kxms"), bytes);
    const auto lineOf = [&bytes](const QByteArray &line) {
        return bytes.left(bytes.indexOf("\r\n" + line + "\r\n") + 2).count("\r\n") + 1;
    };
    dialogs.clear();
    dialogs.fileAnswers.push_back(path("dwa.kxms"));
    f.btnLoadCfg->click();
    const QString head =
        QStringLiteral("Konfigurację z pliku %1 wczytano, ale niektóre klucze podano w nim więcej "
                       "niż raz. Wzięto pierwszą wartość każdego z nich, jak czytają ją pliki ini:")
            .arg(platform::quotedPath(path("dwa.kxms")));
    const QString repeated =
        QStringLiteral(
            "FIRMWARE: wzięto „103” (wiersz 2), pominięto „105” (wiersz %1)\n"
            "„APN” (EDAPN): wzięto „internet.test” (wiersz %2), pominięto „inny” (wiersz %3)\n"
            "„Prędkość [Baud] (CLO)” (CBSPEEDNR1): wzięto „3” (wiersz %4), pominięto „4” (wiersz %5)")
            .arg(lineOf("FIRMWARE=105"))
            .arg(lineOf("EDAPN=internet.test"))
            .arg(bytes.count("\r\n"))
            .arg(lineOf("CBSPEEDNR1=3"))
            .arg(lineOf("cbSpeedNr1 = 4"));
    ASSERT_EQ(dialogs.texts().size(), 1);
    // What a file of 1.03 lacks follows.
    EXPECT_TRUE(dialogs.texts()[0].startsWith(
        head + u'\n' + repeated +
        QStringLiteral(
            "\nPola, dla których nie ma w pliku wartości, zachowały wartości modułu (ROr-u, firmware "
            "01.05):\n„Restart: 2”: wszystkie pola\n")))
        << dialogs.texts()[0].toStdString();
    EXPECT_EQ(dialogs.entries().constLast().kind, platform::MsgKind::Warning);
    EXPECT_EQ(kxLogLines(QStringLiteral("LoadCfg - ") + head + u' ' + repeated.section(u'\n', 0, 0) + u';'),
              1);
    // The fourth rate of 1.03's list.
    EXPECT_EQ(f.cbSpeedNr1->currentText(), QStringLiteral("4800"));
    EXPECT_EQ(f.edAPN->text(), QStringLiteral("internet.test"));
    // The ini reader takes the same values.
    platform::IniFile ini;
    ini.setBytes(bytes);
    EXPECT_EQ(ini.readString(QStringLiteral("CFG"), QStringLiteral("FIRMWARE")), QStringLiteral("103"));
    EXPECT_EQ(ini.readString(QStringLiteral("CFG"), QStringLiteral("CBSPEEDNR1")), QStringLiteral("3"));
    EXPECT_EQ(ini.readString(QStringLiteral("CFG"), QStringLiteral("EDAPN")),
              QStringLiteral("internet.test"));
}

// A file that is not whole, or holds a value its field would not take, is refused with the
// reason, and the window keeps everything it showed.
TEST_F(ConfigFileTest, AFileThatIsNotWholeChangesNothing)
{
    TfrmGPRS1 &f = moduleWindow(305, 100001);
    readSampleModule(f, 305);
    f.ScheduleEntries[3].rb485->setChecked(true);
    ASSERT_TRUE(f.configFile().save(path("dobry.kxms"), nullptr));
    const QByteArray good = readFile(path("dobry.kxms"));
    const auto replaced = [&good](const char *from, const char *to) {
        return QByteArray(good).replace(from, to);
    };
    const struct
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    } rows[] = {
        {"cut short", good.left(good.indexOf("EDPINGIP=") + 6), "niekompletny"},
        {"no section", "[INNA]\r\nRGTRYB=0\r\n", "nie zawiera sekcji [CFG]"},
        {"empty", "", "nie zawiera sekcji [CFG]"},
        {"binary", QByteArray("[CFG]\r\nRGTRYB=0\r\n\0\x01", 19), "nie jest plikiem tekstowym"},
        {"a line that is no key", replaced("EDPIN=", "EDPIN "), "wiersz 3"},
        {"a tick that is no number", replaced("CBPING=1", "CBPING=tak"), "CBPING"},
        {"too long for its field", replaced("EDPIN=1234", "EDPIN=123456789"), "EDPIN"},
        {"a character the field refuses", replaced("EDPIN=1234", "EDPIN=12a4"), "EDPIN"},
        {"a number past the field's range", replaced("EDPINGTIMEOUT=5000", "EDPINGTIMEOUT=70000"),
         "EDPINGTIMEOUT"},
        {"an item past the list", replaced("DATABITSNR2=", "DATABITSNR2=9\r\nX="), "DATABITSNR2"},
        {"a kind of module that is none", replaced("DEVICEKIND=kxms", "DEVICEKIND=kx99"), "DEVICEKIND"},
        {"a firmware of no module", replaced("FIRMWARE=305", "FIRMWARE=3000"),
         "wartość „3000” klucza FIRMWARE nie jest wersją firmware modułu KX"},
        {"a firmware of another kind", replaced("FIRMWARE=305", "FIRMWARE=2100"),
         "wartość „2100” klucza FIRMWARE nie jest wersją firmware modułu ROr-u"},
        // The list of port 2 of a ROr-u 3.05 holds six rates.
        {"a speed past the list of its firmware", replaced("CBSPEEDNR2=2", "CBSPEEDNR2=6"), "CBSPEEDNR2"},
        // The section and no value of the configuration: a file of something else.
        {"a section without a key of the configuration", "[CFG]\r\nFOO=1\r\n",
         "sekcja [CFG] nie zawiera żadnej wartości konfiguracji"},
        {"an empty section", "[CFG]\r\n", "sekcja [CFG] nie zawiera żadnej wartości konfiguracji"},
        {"only the kind of module", "[CFG]\r\nDEVICEKIND=kxms\r\n",
         "sekcja [CFG] nie zawiera żadnej wartości konfiguracji"},
        // This module offers only the first work mode.
        {"a work mode the module does not offer", replaced("RGTRYB=0", "RGTRYB=2"), "RGTRYB"},
        // Its CLO port is missing.
        {"the interface it does not have", replaced("RBS4CLO=0", "RBS4CLO=1"), "RBS4CLO"},
    };
    f.edAPN->setText(QStringLiteral("przed"));
    f.ScheduleEntries[1].edFTPDir->setText(QStringLiteral("/przed"));
    const ConfigValues before = f.configFile().values();
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        writeFile(path("zly.kxms"), row.bytes);
        dialogs.clear();
        dialogs.fileAnswers.push_back(path("zly.kxms"));
        f.btnLoadCfg->click();
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Nie można wczytać konfiguracji.\n")));
        EXPECT_TRUE(dialogs.texts()[0].contains(QString::fromUtf8(row.reason)))
            << dialogs.texts()[0].toStdString();
        EXPECT_EQ(f.configFile().values().texts, before.texts);
        EXPECT_EQ(f.configFile().values().numbers, before.numbers);
    }
    // The good file loads.
    QString error;
    EXPECT_TRUE(f.configFile().load(path("dobry.kxms"), &error)) << error.toStdString();
}

// A name typed in the open dialog that names no file to read ("Wczytaj konfigurację" takes any name
// typed): the box names it whole, with its folder, and says what is so; the form stays.
TEST_F(ConfigFileTest, ANameThatIsNoFileToReadIsSaidWhole)
{
    TfrmGPRS1 &f = moduleWindow(305, 100001);
    readSampleModule(f, 305);
    ASSERT_TRUE(QDir().mkpath(configFolder()));
    const QString self = path("siebie.kxms");
    ASSERT_TRUE(QFile::link(self, self));
    const QString fifo = path("potok.kxms");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // A file of the system with no data yet, as /proc/kmsg while the kernel has no message.
    const QString kmsg = path("kmsg");
    ASSERT_TRUE(f.configFile().save(kmsg, nullptr));
    const test_support::NoDataIn noData(kmsg);
    const struct
    {
        QString path;
        const char *why;
    } rows[] = {
        {QStringLiteral("/sys/nope.kxms"), "plik nie istnieje"},
        {QStringLiteral("/proc/nope.kxms"), "plik nie istnieje"},
        {path("brak/nope.kxms"), "plik nie istnieje"},
        {self, "to dowiązanie symboliczne, które prowadzi w pętli"},
        {fifo, "to jest potok (FIFO), nie zwykły plik"},
        {kmsg, "plik nie ma teraz danych do odczytania (system daje je dopiero, gdy się pojawią)"},
    };
    f.edAPN->setText(QStringLiteral("przed"));
    for (const auto &row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        dialogs.clear();
        dialogs.fileAnswers.push_back(row.path);
        f.btnLoadCfg->click();
        EXPECT_EQ(dialogs.texts(),
                  QStringList(QStringLiteral("Nie można wczytać konfiguracji.\n%1: %2.")
                                  .arg(platform::quotedPath(row.path), QString::fromUtf8(row.why))));
        EXPECT_EQ(f.edAPN->text(), QStringLiteral("przed"));
    }
}

// What depends on the module's firmware is held against a file once a module has been read, and said
// naming the module; a window that has read none takes the file as it is. A ROr-u 1.00 has no NTP
// server: the rules of the window leave it unavailable once the file's earlier keys are in.
TEST_F(ConfigFileTest, ATimeServerTheModuleLacksIsRefusedOnceTheModuleIsRead)
{
    writeFile(path("ntp.kxms"), "[CFG]\r\nRGTRYB=0\r\nCBGETTIME=1\r\nRGTIMESERVER=1\r\nEDAPN=nowy\r\n");
    auto fresh = std::make_unique<TfrmGPRS1>();
    QString error;
    ASSERT_TRUE(fresh->configFile().load(path("ntp.kxms"), &error)) << error.toStdString();
    EXPECT_EQ(fresh->rgTimeServer->itemIndex(), 1);
    EXPECT_TRUE(fresh->rgTimeServer->isItemEnabled(1));

    TfrmGPRS1 &f = moduleWindow(100);
    readSampleModule(f, 100);
    const ConfigValues before = f.configFile().values();
    EXPECT_FALSE(f.configFile().load(path("ntp.kxms"), &error));
    EXPECT_EQ(error,
              QStringLiteral("%1: wartość „1” klucza RGTIMESERVER nie jest dostępna w polu „HTTP/NTP” dla "
                             "odczytanego modułu (ROr-u, firmware 01.00).")
                  .arg(platform::quotedPath(path("ntp.kxms"))));
    EXPECT_EQ(f.configFile().values().texts, before.texts);
    EXPECT_EQ(f.configFile().values().numbers, before.numbers);
    // The same module's read, in the window that took the file, shows what the module offers.
    readModule(*fresh, 100);
    EXPECT_EQ(fresh->rgTimeServer->itemIndex(), 0);
    EXPECT_FALSE(fresh->rgTimeServer->isItemEnabled(1));
}

// In CSD alone the time server is switched off as a whole: its choice is kept, not refused, so
// such a configuration loads back (into a ROr-u, and a KXqm read after it keeps its own file).
TEST_F(ConfigFileTest, AGroupSwitchedOffAsAWholeKeepsItsChoice)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    f.rgTryb->setItemIndex(3);
    ASSERT_FALSE(f.rgTimeServer->isEnabled());
    ASSERT_TRUE(f.configFile().save(path("csd.kxms"), nullptr));
    QString error;
    EXPECT_TRUE(f.configFile().load(path("csd.kxms"), &error)) << error.toStdString();
    EXPECT_EQ(f.rgTryb->itemIndex(), 3);

    TfrmGPRS1 &q = moduleWindow(2100, 100000);
    readSampleModule(q, 2100);
    ASSERT_TRUE(q.configFile().save(path("po-csd.kxqm"), nullptr));
    EXPECT_TRUE(q.configFile().load(path("po-csd.kxqm"), &error)) << error.toStdString();
}

TEST_F(ConfigFileTest, LoadingRunsTheRulesBetweenTheKeys)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    // The time-server box blanks the server's address when it is cleared; the address's own key,
    // later in the file, fills it again.
    writeFile(path("czas.kxms"), "[CFG]\r\nCBGETTIME=0\r\nEDGGETTIMEIP=1.2.3.4\r\n");
    ASSERT_TRUE(f.configFile().load(path("czas.kxms"), nullptr));
    EXPECT_FALSE(f.cbGetTime->isChecked());
    EXPECT_TRUE(f.edGetTimeIP->isHidden());
    EXPECT_EQ(f.edGetTimeIP->text(), QStringLiteral("1.2.3.4"));
}

TEST_F(ConfigFileTest, SavingKeepsTheFilesOtherSectionsAndLoadingLeavesTheScripts)
{
    TfrmGPRS1 &f = moduleWindow(105, 100000);
    readSampleModule(f, 105);
    f.applyTemplateChoice(1, TemplateChoice{false, QStringLiteral("a.scp"), 2, "#DELAY,5\r\n"});
    writeFile(path("inne.kxms"), "[INNE]\r\nKLUCZ=wartość\r\n[CFG]\r\nEDAPN=stary\r\nSTARY=1\r\n");
    ASSERT_TRUE(f.configFile().save(path("inne.kxms"), nullptr));
    const QByteArray bytes = readFile(path("inne.kxms"));
    EXPECT_TRUE(bytes.startsWith(
        "[INNE]\r\nKLUCZ=wartość\r\n[CFG]\r\nEDAPN=internet.test\r\nSTARY=1\r\nRGTRYB=2\r\n"));
    ASSERT_TRUE(f.configFile().load(path("inne.kxms"), nullptr));
    EXPECT_EQ(f.ScheduleEntries[0].edTemplate->text(), QStringLiteral("a.scp"));
    EXPECT_EQ(f.Scripts[0].templateoriginal, QByteArray("#DELAY,5\r\n"));
    EXPECT_EQ(f.Scripts[0].templatefromdevice.size(), 512);
}

TEST_F(ConfigFileTest, AFileThatCannotBeWrittenIsSaid)
{
    TfrmGPRS1 &f = moduleWindow(2100, 123456);
    dialogs.fileAnswers.push_back(path("brak/folderu/plik.kxqm"));
    f.btnSaveCfg->click();
    ASSERT_EQ(dialogs.texts().size(), 1);
    EXPECT_TRUE(dialogs.texts()[0].startsWith(QStringLiteral("Nie można zapisać konfiguracji.\n")));
    EXPECT_TRUE(dialogs.texts()[0].contains(QStringLiteral("plik.kxqm")));
}

// A file of the name chosen is replaced only when the technician says so: the question names it,
// and "Nie" (Return's answer) keeps it. What no file can replace (a FIFO at the name the file will
// have) is said at once by its name, and a file that cannot be made says why, naming its folder. The
// result says what became of the save.
TEST_F(ConfigFileTest, SaveAsAsksBeforeReplacingAFileAndSaysWhatCannotBeReplaced)
{
    TfrmGPRS1 &f = moduleWindow(2100, 123456);
    writeFile(path("stary.kxqm"), "[INNE]\r\nKLUCZ=1\r\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("potok.kxqm")).constData(), 0600), 0);
    const QString fifo = platform::quotedPath(path("potok.kxqm")) +
                         QStringLiteral(": to jest potok (FIFO), nie zwykły plik; pozostawiono go bez zmian");
    // QSaveFile asks the folder for a file without a name first: a user is refused that (no
    // permission), root is told there is nothing to make there.
    const QString proc = QStringLiteral("„/proc/nope.kxqm”: w folderze „/proc” nie można utworzyć pliku%1")
                             .arg(::geteuid() == 0 ? QString() : QStringLiteral(" (brak uprawnień)"));
    const QString sys =
        QStringLiteral("„/sys/nope.kxqm”: w folderze „/sys” nie można utworzyć pliku (brak uprawnień)");
    const QString question = QStringLiteral("Plik %1 już istnieje. Czy go nadpisać?")
                                 .arg(platform::quotedPath(path("stary.kxqm")));
    const QString kept =
        QStringLiteral("nie zgodzono się nadpisać pliku %1").arg(platform::quotedPath(path("stary.kxqm")));
    const struct
    {
        QString chosen;
        std::optional<int> answer; // to the question; none: none asked, or Return
        QString written;
        QString why;
        QString said; // the question, or the error box after its first line
    } rows[] = {
        {{}, {}, {}, QStringLiteral("nie wybrano pliku"), {}},
        {path("nowy"), {}, path("nowy.kxqm"), {}, {}},
        {path("stary"), {}, {}, kept, question},
        {path("stary.kxqm"), platform::mrNo, {}, kept, question},
        {path("stary"), platform::mrYes, path("stary.kxqm"), {}, question},
        {path("potok"), {}, {}, fifo, QStringLiteral("Nie można zapisać konfiguracji.\n") + fifo + u'.'},
        {QStringLiteral("/proc/nope"),
         {},
         {},
         proc,
         QStringLiteral("Nie można zapisać konfiguracji.\n") + proc + u'.'},
        {QStringLiteral("/sys/nope"),
         {},
         {},
         sys,
         QStringLiteral("Nie można zapisać konfiguracji.\n") + sys + u'.'},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.chosen.toStdString());
        const bool replaced = readFile(path("stary.kxqm")).contains("[CFG]");
        dialogs.clear();
        if (!row.chosen.isEmpty())
            dialogs.fileAnswers.push_back(row.chosen);
        if (row.answer)
            dialogs.messageAnswers = {*row.answer};
        const platform::SavedAs saved =
            FormConfigFile::saveValuesAs(QStringLiteral("Zapisz"), f.device().kind, f.configFile().values());
        EXPECT_EQ(saved.path, row.written);
        EXPECT_EQ(saved.why, row.why);
        EXPECT_EQ(dialogs.texts(), row.said.isEmpty() ? QStringList{} : QStringList{row.said});
        if (row.said == question) {
            const platform::DialogRecorder::Entry &asked = dialogs.entries().constLast();
            EXPECT_EQ(asked.kind, platform::MsgKind::Warning);
            EXPECT_EQ(asked.buttons, platform::mbYes | platform::mbNo);
            EXPECT_EQ(asked.defaultButton, platform::mbNo);
        } else if (!row.said.isEmpty()) {
            EXPECT_EQ(dialogs.entries().constLast().kind, platform::MsgKind::Error);
        }
        // Kept until "Tak".
        EXPECT_EQ(readFile(path("stary.kxqm")).contains("[CFG]"),
                  replaced || row.written == path("stary.kxqm"));
    }
    // The file replaced keeps its other sections; the FIFO is left as it is.
    EXPECT_TRUE(readFile(path("stary.kxqm")).startsWith("[INNE]\r\nKLUCZ=1\r\n[CFG]\r\n"));
    struct stat st
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(path("potok.kxqm")).constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
