// The template catalogue "scp.cfg", the template files and the picker "Wzorce odczytów".
#include "tests/kxcfg/support/module_fixture.h"

#include "kxcfg/blocks/template_catalogue.h"
#include "kxcfg/ui/tfrm_templates.h"

#include "platform/file_read.h"
#include "platform/ini_file.h"
#include "platform/win1250.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace kxcfg;
using namespace kxtest;

namespace {

void writeFile(const QString &relative, const QByteArray &bytes)
{
    const QString path = QDir(templateFolder()).filePath(relative);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A catalogue with a good type and the mistakes a hand-made one has.
const char *const Catalogue = "[EMH]\r\n"
                              "00=EMH LZQJ\r\n"
                              "10=Odczyt bieżący\r\n"
                              "11=emh_biez.scp\r\n"
                              "20=Profil\r\n"
                              "22=emh_prof.scp\r\n"
                              "30=Bez wzorca\r\n"
                              "41=sierota.scp\r\n"
                              "50=Oba\r\n"
                              "51=oba1.scp\r\n"
                              "52=oba2.scp\r\n"
                              "60=Poza\r\n"
                              "61=..\\..\\etc\\passwd\r\n"
                              "70=Podfolder\r\n"
                              "71=EMH\\Sub.SCP\r\n"
                              "[BEZNAZWY]\r\n"
                              "10=X\r\n"
                              "11=x.scp\r\n";

class TemplatesTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        writeFile(QStringLiteral("scp.cfg"), platform::toWin1250(QString::fromUtf8(Catalogue)));
        writeFile(QStringLiteral("emh_biez.scp"),
                  "-- odczyt bieżący\r\n/?#METER_NUMBER!#0D#0A\r\n#END_OF_SCRIPT\r\n");
        writeFile(QStringLiteral("emh_prof.scp"), "  -- komentarz\r\n#DELAY,100\r\n\r\n");
        writeFile(QStringLiteral("emh/sub.scp"), "#FLUSH_BUFFER\r\n");
    }
    void TearDown() override
    {
        QDir(templateFolder()).removeRecursively();
        WindowTest::TearDown();
    }

    static void choose(TfrmTemplates &d, int type, int readout)
    {
        d.cbMeters->setCurrentIndex(type);
        d.cbReadouts->setCurrentIndex(readout);
    }
};

TEST_F(TemplatesTest, TheCatalogueListsEachReadoutWithItsOwnTemplate)
{
    const TemplateCatalogue c = readTemplateCatalogue(templateCataloguePath());
    ASSERT_EQ(c.types.size(), 2);
    EXPECT_EQ(c.types[0].name, QStringLiteral("EMH LZQJ"));
    QStringList listed;
    for (const TemplateReadout &r : c.types[0].readouts)
        listed << QStringLiteral("%1|%2|%3").arg(r.name, r.fileName).arg(r.backDays);
    EXPECT_EQ(listed, (QStringList{"Odczyt bieżący|emh_biez.scp|0", "Profil|emh_prof.scp|1", "Oba|oba2.scp|1",
                                   "Podfolder|EMH/Sub.SCP|0"}));
    // A section without "00" keeps its place, with an empty name.
    EXPECT_EQ(c.types[1].name, QString());
    EXPECT_EQ(c.types[1].readouts.size(), 1);
    EXPECT_EQ(c.problems.size(), 4);
    EXPECT_TRUE(c.problems.filter(QStringLiteral("[EMH] 30")).size() == 1);
    EXPECT_TRUE(c.problems.filter(QStringLiteral("[EMH] 40")).size() == 1);
    EXPECT_TRUE(c.problems.filter(QStringLiteral("[EMH] 50")).size() == 1);
    EXPECT_TRUE(c.problems.filter(QStringLiteral("[EMH] 60")).size() == 1);

    // No catalogue, no types.
    EXPECT_TRUE(
        readTemplateCatalogue(QDir(templateFolder()).filePath(QStringLiteral("brak.cfg"))).types.isEmpty());
}

// A catalogue and a template saved by a Windows editor (UTF-8 after the byte-order mark) are read as
// written: the catalogue's first type found, its Polish names whole; the template without the mark, its
// first line a comment as any other.
TEST_F(TemplatesTest, ACatalogueAndATemplateWithTheUtf8MarkAreReadAsWritten)
{
    writeFile(QStringLiteral("scp.cfg"), QByteArray("\xEF\xBB\xBF") + QByteArray(Catalogue));
    writeFile(QStringLiteral("emh_biez.scp"),
              "\xEF\xBB\xBF-- odczyt bieżący\r\n#DELAY,5\r\n#END_OF_SCRIPT\r\n");
    const TemplateCatalogue c = readTemplateCatalogue(templateCataloguePath());
    ASSERT_EQ(c.types.size(), 2);
    EXPECT_EQ(c.types[0].name, QStringLiteral("EMH LZQJ"));
    ASSERT_FALSE(c.types[0].readouts.isEmpty());
    EXPECT_EQ(c.types[0].readouts[0].name, QStringLiteral("Odczyt bieżący"));
    QString error;
    EXPECT_EQ(readTemplate(templateFolder(), QStringLiteral("emh_biez.scp"), &error).value_or(QByteArray()),
              QByteArray("#DELAY,5\r\n#END_OF_SCRIPT\r\n"))
        << error.toStdString();
}

TEST(TemplateSource, CommentsGoAndLinesEndInCrLf)
{
    const std::pair<QByteArray, QByteArray> rows[] = {
        {"-- komentarz\r\n#DELAY,100\r\n\r\n", "#DELAY,100\r\n"},
        {"\t  -- wcięty komentarz  \r\nAB \x01\r\n", "AB\r\n"},
        {"A\r\nBC\r\n", "ABC\r\n"}, // a one-character line runs into the next
        {"-\r\n--\r\n", "-"},
        {"AB\rCD\nEF", "AB\r\nCD\r\nEF\r\n"},
        {"AB\n\nCD\r\n", "AB\r\nCD\r\n"},
        {"", ""},
    };
    for (const auto &[file, source] : rows)
        EXPECT_EQ(templateSource(file), source) << file.toStdString();
}

// The lists show at once what confirming takes: for an entry without a template, the first readout of
// the first meter type; "(brak wzorca)" comes last.
TEST_F(TemplatesTest, ThePickerListsTypesReadoutsAndTheirTemplates)
{
    TfrmTemplates d;
    d.FormShow();
    EXPECT_EQ(d.cbMeters->count(), 3);
    EXPECT_EQ(d.cbMeters->currentText(), QStringLiteral("EMH LZQJ"));
    EXPECT_EQ(d.cbMeters->itemText(2), QStringLiteral("(brak wzorca)"));
    EXPECT_EQ(d.cbReadouts->count(), 4);
    EXPECT_EQ(d.cbReadouts->currentText(), QStringLiteral("Odczyt bieżący"));
    EXPECT_EQ(d.cbTempFile->currentText(), QStringLiteral("emh_biez.scp"));
    EXPECT_TRUE(d.gbBackDays->isHidden());
    EXPECT_EQ(d.edBackDays->text(), QStringLiteral("2"));

    choose(d, 0, 1);
    EXPECT_EQ(d.cbReadouts->count(), 4);
    EXPECT_FALSE(d.gbBackDays->isHidden());
    EXPECT_EQ(d.cbTempFile->currentText(), QStringLiteral("emh_prof.scp"));
    d.cbReadouts->setCurrentIndex(0);
    EXPECT_TRUE(d.gbBackDays->isHidden());
    EXPECT_EQ(d.cbTempFile->currentText(), QStringLiteral("emh_biez.scp"));

    // Confirming a readout without back days.
    d.btnCloseClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_FALSE(d.choice().cleared);
    EXPECT_EQ(d.choice().dni, -1);
    EXPECT_EQ(d.choice().templateName, QStringLiteral("emh_biez.scp"));
    EXPECT_EQ(d.choice().source, QByteArray("/?#METER_NUMBER!#0D#0A\r\n#END_OF_SCRIPT\r\n"));

    // With back days: the number typed.
    d.FormShow();
    choose(d, 0, 1);
    d.edBackDays->setText(QStringLiteral("007"));
    d.btnCloseClick();
    EXPECT_EQ(d.choice().dni, 7);
    EXPECT_EQ(d.edBackDays->text(), QStringLiteral("7"));
    EXPECT_EQ(d.choice().source, QByteArray("#DELAY,100\r\n"));

    // The next showing, for an entry without a template, starts again from the first readout and
    // keeps the number of days.
    d.FormShow();
    EXPECT_EQ(d.cbReadouts->currentIndex(), 0);
    EXPECT_EQ(d.cbTempFile->currentText(), QStringLiteral("emh_biez.scp"));
    EXPECT_TRUE(d.gbBackDays->isHidden());
    EXPECT_EQ(d.edBackDays->text(), QStringLiteral("7"));

    // Another type shows its first readout at once.
    d.cbMeters->setCurrentIndex(1);
    EXPECT_EQ(d.cbReadouts->currentText(), QStringLiteral("X"));
    EXPECT_EQ(d.cbTempFile->currentText(), QStringLiteral("x.scp"));

    // A template name found whatever the case of its letters.
    choose(d, 0, 3);
    d.btnCloseClick();
    EXPECT_EQ(d.choice().source, QByteArray("#FLUSH_BUFFER\r\n"));
}

TEST_F(TemplatesTest, ACatalogueOrTemplateThatIsNoFileIsRefusedAtOnce)
{
    // A link to an endless device, and a FIFO nobody writes to: neither is read.
    const QString catalogue = templateCataloguePath();
    ASSERT_TRUE(QFile::remove(catalogue));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), catalogue));
    const TemplateCatalogue c = readTemplateCatalogue(catalogue);
    EXPECT_TRUE(c.types.isEmpty());
    EXPECT_EQ(c.problems, QStringList{platform::quotedPath(catalogue) +
                                      QStringLiteral(": to jest urządzenie, nie zwykły plik.")});

    const QString fifo = QDir(templateFolder()).filePath(QStringLiteral("fifo.scp"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QString error;
    EXPECT_FALSE(readTemplate(templateFolder(), QStringLiteral("fifo.scp"), &error));
    EXPECT_TRUE(error.endsWith(QStringLiteral("fifo.scp”: to jest potok (FIFO), nie zwykły plik.")))
        << error.toStdString();
}

// Files that are there but hold no catalogue or template: named, with the reason, and nothing taken.
TEST_F(TemplatesTest, ABadCatalogueOrTemplateIsNamedWithItsReason)
{
    const QByteArray utf16 =
        QByteArray::fromRawData(reinterpret_cast<const char *>(u"[EMH]\r\n00=EMH\r\n"), 30);
    struct BadFile
    {
        const char *name;
        QByteArray bytes;
        const char *reason;
    };
    const BadFile catalogues[] = {
        {"empty", "", "plik jest pusty"},
        {"blank", "\r\n  \r\n", "plik jest pusty"},
        {"binary", QByteArray("\x89PNG\r\n\x1A\n\0\0", 10), "to nie jest plik tekstowy"},
        {"UTF-16", "\xFF\xFE" + utf16, "plik jest zapisany w UTF-16, a nie w Windows-1250"},
        {"no section", "00=EMH\r\n", "plik nie zawiera żadnej sekcji typu licznika"},
        // The same rule as a template's: a last line without its line end was cut short.
        {"cut short", "[EMH]\r\n00=EMH\r\n10=Odczyt\r\n11=emh_bi",
         "plik jest niekompletny (ostatni wiersz urwany)"},
        {"missing", {}, "plik nie istnieje"},
    };
    for (const auto &row : catalogues) {
        SCOPED_TRACE(row.name);
        if (QByteArray(row.name) == "missing")
            ASSERT_TRUE(QFile::remove(templateCataloguePath()));
        else
            writeFile(QStringLiteral("scp.cfg"), row.bytes);
        const QString said = platform::quotedPath(templateCataloguePath()) + QStringLiteral(": ") +
                             QString::fromUtf8(row.reason) + QLatin1Char('.');
        const TemplateCatalogue c = readTemplateCatalogue(templateCataloguePath());
        EXPECT_TRUE(c.types.isEmpty());
        EXPECT_EQ(c.fileError, said);
        // The picker says so when it opens, and the box's words are one line of the daily log.
        dialogs.clear();
        const QString line = QStringLiteral("scp.cfg - Nie można wczytać katalogu wzorców odczytu. ") + said;
        const QString bare = QStringLiteral("scp.cfg - ") + said;
        const int logged = kxLogLines(line), bareLogged = kxLogLines(bare);
        TfrmTemplates d;
        d.FormShow();
        ASSERT_EQ(dialogs.texts().size(), 1);
        EXPECT_EQ(dialogs.texts()[0], QStringLiteral("Nie można wczytać katalogu wzorców odczytu.\n") + said);
        EXPECT_EQ(kxLogLines(line), logged + 1);
        EXPECT_EQ(kxLogLines(bare), bareLogged); // no second line of the same words
    }
    const BadFile templates[] = {
        {"empty", "", "plik jest pusty"},
        {"binary", QByteArray("#DELAY,1\r\n\0\x01\x02", 13), "to nie jest plik tekstowy"},
        {"UTF-16", utf16, "plik jest zapisany w UTF-16, a nie w Windows-1250"},
        {"cut short", "/?#METER_NUMBER!#0D#0A\r\n#DEL",
         "plik jest niekompletny (ostatni wiersz urwany, brak #END_OF_SCRIPT)"},
        {"comments only", "-- tylko komentarz\r\n", "wzorzec nie zawiera nic poza komentarzami"},
    };
    for (const auto &row : templates) {
        SCOPED_TRACE(row.name);
        writeFile(QStringLiteral("zly.scp"), row.bytes);
        QString error;
        EXPECT_FALSE(readTemplate(templateFolder(), QStringLiteral("zly.scp"), &error));
        EXPECT_EQ(error, platform::quotedPath(QDir(templateFolder()).filePath(QStringLiteral("zly.scp"))) +
                             QStringLiteral(": ") + QString::fromUtf8(row.reason) + QLatin1Char('.'));
    }
    // A last line without its line end is whole when it is the end keyword.
    writeFile(QStringLiteral("dobry.scp"), "/?!\r\n#END_OF_SCRIPT");
    EXPECT_EQ(readTemplate(templateFolder(), QStringLiteral("dobry.scp"), nullptr).value_or(QByteArray()),
              QByteArray("/?!\r\n#END_OF_SCRIPT\r\n"));
}

TEST_F(TemplatesTest, ThePickerTakesNothingItCannotRead)
{
    TfrmTemplates d;
    d.FormShow();
    choose(d, 0, 2); // its template file is missing
    d.setResult(QDialog::Rejected);
    d.btnCloseClick();
    EXPECT_EQ(d.result(), QDialog::Rejected);
    ASSERT_EQ(dialogs.entries().size(), 1);
    EXPECT_TRUE(dialogs.entries()[0].text.startsWith(QStringLiteral("Nie można wczytać wzorca odczytu.")));
    EXPECT_TRUE(dialogs.entries()[0].text.contains(QStringLiteral("oba2.scp”: plik nie istnieje.")))
        << dialogs.entries()[0].text.toStdString();

    // "(brak wzorca)": no readout, no template, and the entry's template is cleared.
    d.FormShow();
    d.cbMeters->setCurrentIndex(d.cbMeters->count() - 1);
    EXPECT_EQ(d.cbReadouts->count(), 0);
    EXPECT_EQ(d.cbTempFile->count(), 0);
    d.btnCloseClick();
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(d.choice().cleared);

    // Days that are not a number become 2.
    d.edBackDays->setText(QString());
    d.edBackDaysExit();
    EXPECT_EQ(d.edBackDays->text(), QStringLiteral("2"));
}

TEST_F(TemplatesTest, TheEntrysButtonOpensThePickerAndTakesTheChoice)
{
    auto f = windowWithModule(105, 100000);
    TfrmTemplates *d = f->frmTemplates;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("KXCFG – Wzorce odczytów"));
    EXPECT_EQ(d->btnClose->text(), QStringLiteral("Zatwierdź"));
    QTimer::singleShot(0, d, [d] {
        choose(*d, 0, 1);
        d->edBackDays->setText(QStringLiteral("3"));
        d->btnClose->click();
    });
    f->ScheduleEntries[3].btnTemplate->click();
    EXPECT_EQ(d->sndx, 4);
    EXPECT_EQ(f->ScheduleEntries[3].edTemplate->text(), QStringLiteral("emh_prof.scp"));
    EXPECT_EQ(f->Scripts[3].dni, 3);
    EXPECT_EQ(f->Scripts[3].templateoriginal, QByteArray("#DELAY,100\r\n"));

    // Cancelling changes nothing.
    QTimer::singleShot(0, d, [d] { d->btnAnuluj->click(); });
    f->ScheduleEntries[3].btnTemplate->click();
    EXPECT_EQ(f->ScheduleEntries[3].edTemplate->text(), QStringLiteral("emh_prof.scp"));
    EXPECT_EQ(f->Scripts[3].dni, 3);

    // The picker opens on the template the entry holds, with its days, whatever was typed in the
    // picker for another entry meanwhile: Return keeps it as it is.
    QStringList shown;
    QTimer::singleShot(0, d, [d] {
        d->edBackDays->setText(QStringLiteral("9"));
        d->btnClose->click();
    });
    f->ScheduleEntries[0].btnTemplate->click();
    QTimer::singleShot(0, d, [&shown, d] {
        shown << d->cbMeters->currentText() << d->cbReadouts->currentText() << d->cbTempFile->currentText()
              << d->edBackDays->text() << (d->gbBackDays->isHidden() ? "bez dni" : "dni");
        QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_Return);
    });
    f->ScheduleEntries[3].btnTemplate->click();
    EXPECT_EQ(shown, (QStringList{"EMH LZQJ", "Profil", "emh_prof.scp", "3", "dni"}));
    EXPECT_EQ(f->ScheduleEntries[3].edTemplate->text(), QStringLiteral("emh_prof.scp"));
    EXPECT_EQ(f->Scripts[3].dni, 3);

    // "(brak wzorca)" clears it: the entry writes back the script it was read with.
    QTimer::singleShot(0, d, [d] {
        d->cbMeters->setCurrentIndex(d->cbMeters->count() - 1);
        d->btnClose->click();
    });
    f->ScheduleEntries[3].btnTemplate->click();
    EXPECT_TRUE(f->ScheduleEntries[3].edTemplate->text().isEmpty());
    EXPECT_EQ(f->Scripts[3].dni, -1);
    EXPECT_TRUE(f->Scripts[3].templateoriginal.isEmpty());
}

} // namespace
