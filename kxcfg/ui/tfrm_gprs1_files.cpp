// The main window's schedule templates, configuration files and programming report: the template
// picker of each schedule entry, the copy of a read-back script, saving and loading the
// configuration, the report after a write.
#include "tfrm_gprs1.h"
#include "unfinished_write.h"

#include "form_config_file.h"
#include "kxcfg/blocks/config_file_format.h"
#include "kxcfg/blocks/text_table.h"
#include "kxcfg/link/config_session.h"
#include "kxcfg/link/kx_log.h"
#include "kxcfg/report/programming_report.h"
#include "tfrm_templates.h"

#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/message_text.h"
#include "platform/win1250.h"

#include <QCheckBox>
#include <QClipboard>
#include <QEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

namespace kxcfg {

bool TfrmGPRS1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick &&
        watched->objectName().endsWith(QLatin1String("Template")))
        edS1TemplateDblClick(watched);
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------------
// Templates of the schedule entries

void TfrmGPRS1::btnS1TemplateClick(int n)
{
    if (n < 1 || n > 8)
        return;
    // The session goes on while the picker waits for the technician: its link may go meanwhile.
    const bool session = m_session->isRunning();
    // The picker opens on the template the entry holds.
    TemplateChoice held;
    held.templateName = ScheduleEntries[static_cast<std::size_t>(n - 1)].edTemplate->text();
    held.cleared = held.templateName.isEmpty();
    held.dni = Scripts[static_cast<std::size_t>(n - 1)].dni;
    const std::optional<TemplateChoice> choice = frmTemplates->execFor(n, held);
    if (!choice)
        return;
    if (session && !m_session->isRunning() && gbCfg->isHidden()) {
        // The configuration the template was chosen for went with the session (a configuration
        // file does not keep templates, so nothing could carry it to the next read).
        const QString chosen = choice->cleared ? QStringLiteral("brak wzorca dla wpisu %1").arg(n)
                                               : QStringLiteral("wzorzec %1 dla wpisu %2")
                                                     .arg(platform::quotedPath(choice->templateName))
                                                     .arg(n);
        writeKxLog(QStringLiteral("Template"),
                   chosen +
                       QStringLiteral(" wybrano po rozłączeniu z modułem; nie wpisano go do formularza"));
        platform::dialogs().message(
            QStringLiteral(
                "Wyboru wzorca odczytu nie wpisano do formularza: połączenie z modułem zostało "
                "przerwane, gdy go wybierano, i formularz nie pokazuje już konfiguracji odczytanej z "
                "modułu.\nAby wybrać wzorzec, naciśnij „Rozpocznij”, a po odczycie konfiguracji "
                "wybierz go ponownie."),
            platform::MsgKind::Information);
        return;
    }
    applyTemplateChoice(n, *choice);
}

void TfrmGPRS1::applyTemplateChoice(int n, const TemplateChoice &choice)
{
    if (n < 1 || n > 8)
        return;
    TKXMSScript &script = Scripts[static_cast<std::size_t>(n - 1)];
    QLineEdit *name = ScheduleEntries[static_cast<std::size_t>(n - 1)].edTemplate;
    if (choice.cleared) {
        // No template: the entry writes back the script it was read with, as its empty template
        // name says.
        name->clear();
        script.dni = -1;
        script.templateoriginal.clear();
        return;
    }
    script.dni = choice.dni;
    name->setText(choice.templateName);
    script.templateoriginal = choice.source;
}

void TfrmGPRS1::edS1TemplateDblClick(QObject *sender)
{
    // "edS" + the entry's digit + "Template".
    const QString name = sender ? sender->objectName() : QString();
    if (name.size() <= 4)
        return;
    const int n = name.at(3).digitValue();
    if (n < 1 || n > 8)
        return;
    const QByteArray &text = Scripts[static_cast<std::size_t>(n - 1)].templatereaded;
    const qsizetype nul = text.indexOf('\0');
    QGuiApplication::clipboard()->setText(platform::fromWin1250(nul < 0 ? text : text.left(nul)));
}

// ---------------------------------------------------------------------------------------------
// Configuration files

void TfrmGPRS1::btnSaveCfgClick()
{
    // The dialogs are called as the buttons that open them. The file is of the kind its values are
    // for.
    const ConfigValues values = m_configFile->values();
    // A save of a stopped write's values is seen by what keeps them.
    m_unfinished->fileSaved(FormConfigFile::saveValuesAs(GetText(99), values.savedFor, values).path);
}

namespace {

// What a box says of a file loaded that did not give every field the value it was saved with
// (FormConfigFile::load()): the file, the keys it gives more than once, the fields that took their
// defaults, were left empty or kept the module's values, by their places, the speeds taken by their
// positions in the lists of the module read, and what to do; empty when there is nothing to say.
DefaultsNote fileLoadNote(const QString &path, const LoadNotes &notes, const DeviceInfo &module)
{
    const QString speeds =
        QStringLiteral(
            "dla którego firmware zapisano w nim prędkości portów (zapisała go wcześniejsza wersja "
            "programu), a ta sama pozycja na liście prędkości oznacza w różnych wersjach firmware "
            "modułu %1 różne prędkości. Prędkości wybrano według pozycji na liście odczytanego "
            "modułu (%2):")
            .arg(module.kindName, moduleDescription(module));
    const QString lacks = QStringLiteral("plik nie zawiera wartości wszystkich pól. ");
    const QString empty = QStringLiteral("Pola, których w nim brak, a które nie mają wartości domyślnej, "
                                         "pozostały puste (wczytany po odczycie modułu, plik pozostawi w "
                                         "nich wartości modułu):");
    const QString repeated = QStringLiteral("niektóre klucze podano w nim więcej niż raz. Wzięto pierwszą "
                                            "wartość każdego z nich, jak czytają ją pliki ini:");
    // Each part: how it begins the box, and how it follows another.
    const struct
    {
        QString first;
        QString later;
        QString fields;
    } parts[] = {
        {repeated, QStringLiteral("W pliku ") + repeated, notes.repeated},
        {lacks + QStringLiteral("Pola, których w nim brak, otrzymały wartości domyślne:"),
         QStringLiteral("Plik nie zawiera wartości wszystkich pól. Pola, których w nim brak, otrzymały "
                        "wartości domyślne:"),
         notes.defaulted},
        {lacks + empty, empty, notes.leftEmpty},
        {QStringLiteral("plik nie podaje wartości wszystkich pól. Pola, dla których nie ma w nim wartości, "
                        "zachowały wartości modułu (%1):")
             .arg(moduleDescription(module)),
         QStringLiteral("Pola, dla których nie ma w pliku wartości, zachowały wartości modułu (%1):")
             .arg(moduleDescription(module)),
         notes.fromModule},
        {QStringLiteral("plik nie mówi, ") + speeds, QStringLiteral("Plik nie mówi też, ") + speeds,
         notes.speedsByPosition},
    };
    QList<NotePart> said;
    for (const auto &part : parts) {
        if (part.fields.isEmpty())
            continue;
        const QString head =
            said.isEmpty()
                ? QStringLiteral("Konfigurację z pliku %1 wczytano, ale ").arg(platform::quotedPath(path)) +
                      part.first
                : part.later;
        said.append({head, part.fields});
    }
    return defaultsNote(said);
}

} // namespace

void TfrmGPRS1::btnLoadCfgClick()
{
    // The session goes on while the dialog waits for the technician: its link may go meanwhile.
    const bool session = m_session->isRunning();
    const QString path =
        platform::dialogs().openFileName(GetText(98), configFolder(), configFileOpenFilter(m_device));
    if (path.isEmpty())
        return;
    QString error;
    LoadNotes notes;
    m_unfinished->fileLoading();
    const bool loaded = m_configFile->load(path, &error, &notes);
    m_unfinished->fileLoaded(loaded);
    const bool linkWent = session && !m_session->isRunning();
    const DefaultsNote note = loaded ? fileLoadNote(path, notes, m_device) : DefaultsNote();
    if (linkWent)
        fileChosenAfterTheLinkWent(path, loaded, error, note); // logged there
    if (loaded) {
        if (linkWent)
            return;
        // Loaded, but not all of it as it was saved: no field may go to a module unnoticed. Its
        // line names the file, as that of a file loaded whole does.
        if (note.box.isEmpty()) {
            writeKxLog(QStringLiteral("LoadCfg"), platform::configLoadedLine(path));
            return;
        }
        writeKxLog(QStringLiteral("LoadCfg"), note.logLine);
        platform::dialogs().message(note.box, platform::MsgKind::Warning);
        return;
    }
    const QString refused = QStringLiteral("Nie można wczytać konfiguracji.\n") + error;
    if (!linkWent)
        writeKxLog(QStringLiteral("LoadCfg"), QString(refused).replace(u'\n', u' '));
    platform::dialogs().message(refused, platform::MsgKind::Error);
}

void TfrmGPRS1::fileChosenAfterTheLinkWent(const QString &path, bool loaded, const QString &error,
                                           const DefaultsNote &note)
{
    const QString chosen =
        QStringLiteral("plik %1 wybrano po rozłączeniu z modułem; ").arg(platform::quotedPath(path));
    if (!loaded) {
        writeKxLog(QStringLiteral("LoadCfg"),
                   chosen + QStringLiteral("nie wczytano go: ") + QString(error).replace(u'\n', u' '));
        return;
    }
    writeKxLog(QStringLiteral("LoadCfg"), chosen + QStringLiteral("wczytano go do formularza") +
                                              (note.logLine.isEmpty() ? QString() : u' ' + note.logLine));
    // A file loaded without a session, as by a double click on the window: the form in sight, and
    // nothing to write it to.
    gbCfg->show();
    btnProg->setEnabled(false);
    const QString loadedText =
        QStringLiteral("Połączenie z modułem zostało przerwane, gdy wybierano plik. Konfigurację z pliku %1 "
                       "wczytano do formularza, ale bez połączenia nie można jej zapisać do modułu.\nAby ją "
                       "zapisać, naciśnij „Rozpocznij”, a po odczycie konfiguracji wczytaj ten plik ponownie "
                       "przyciskiem „Wczytaj konfigurację” i naciśnij „Programuj”.")
            .arg(platform::quotedPath(path));
    if (note.box.isEmpty())
        platform::dialogs().message(loadedText, platform::MsgKind::Information);
    else
        platform::dialogs().message(loadedText + QStringLiteral("\n\n") + note.box,
                                    platform::MsgKind::Warning);
}

// ---------------------------------------------------------------------------------------------
// Programming report

void TfrmGPRS1::makeProgrammingReport()
{
    QString error;
    const std::optional<QString> report =
        kxcfg::makeProgrammingReport(m_device, m_session->Params(), cbMakeRaport->isChecked(), &error);
    // Said once the reply that completed the write has been handled.
    QString done = GetText(106);
    if (report)
        done +=
            QStringLiteral("\nRaport z programowania zapisano w pliku:\n") + platform::quotedPath(*report);
    // The box's words are its line, with or without a report.
    writeKxLog(QStringLiteral("Report"), platform::logLine(done));
    platform::dialogs().notify(done, platform::MsgKind::Information);
    if (!error.isEmpty()) {
        const QString refused = QStringLiteral("Nie można zapisać raportu z programowania.\n") + error;
        writeKxLog(QStringLiteral("Report"), platform::logLine(refused));
        platform::dialogs().notify(refused, platform::MsgKind::Error);
    }
}

} // namespace kxcfg
