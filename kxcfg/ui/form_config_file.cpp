#include "form_config_file.h"

#include "control_defaults.h"
#include "field_captions.h"
#include "field_rules.h"
#include "form_rules.h"
#include "kxcfg/link/connection_messages.h"
#include "kxcfg/link/kx_log.h"
#include "kxcfg/widgets/check_list_box.h"
#include "platform/widgets/radio_group.h"
#include "tfrm_gprs1.h"
#include "write_start.h"

#include "platform/dialogs.h"
#include "platform/file_read.h"
#include "platform/save_file.h"
#include "platform/win1250.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QStackedWidget>

#include <algorithm>

namespace kxcfg {

namespace {

// A file larger than this is refused before it is read.
constexpr qint64 MaxFileSize = qint64{1024} * 1024;

QString fileError(const QString &path, const QString &why)
{
    return QStringLiteral("%1: %2").arg(platform::quotedPath(path), sentence(why));
}

// A control the window shows for the module read: neither it nor what holds it within `within` is
// hidden by the module's kind or a rule (a page merely not in front is not hidden).
bool shownFor(const QWidget *control, const QWidget *within)
{
    for (const QWidget *w = control; w && w != within; w = w->parentWidget()) {
        if (w->isHidden() && !qobject_cast<const QStackedWidget *>(w->parentWidget()))
            return false;
    }
    return true;
}

// An item the module offers: one not switched off on its own. A group switched off as a whole
// (the time server of a module working in CSD only, or of a kind without one) keeps a choice that
// is not written, so any choice of it is one.
bool offered(const platform::RadioGroup *group, int item)
{
    const QRadioButton *b = group->button(item);
    return b && b->isEnabledTo(group);
}

// The place of a port's speed among the keys.
qsizetype speedKey(int port)
{
    static const std::array<qsizetype, 2> places = [] {
        const QList<ConfigKey> &keys = configFileKeys();
        std::array<qsizetype, 2> out{};
        for (int port = 1; port <= 2; ++port) {
            const QString key = QStringLiteral("CBSPEEDNR%1").arg(port);
            out[static_cast<std::size_t>(port - 1)] =
                std::find_if(keys.cbegin(), keys.cend(),
                             [&key](const ConfigKey &k) { return k.key == key; }) -
                keys.cbegin();
        }
        return out;
    }();
    return places[static_cast<std::size_t>(port - 1)];
}

// Whether a position in a port's speed list is the same rate (or none) on every firmware of the kind.
bool oneRateAt(DeviceKind kind, int port, int index)
{
    QStringList rates;
    for (const QStringList &list : portSpeedListsOfKind(kind, port)) {
        const QString rate = list.value(index);
        if (!rates.contains(rate))
            rates << rate;
    }
    return rates.size() <= 1;
}

} // namespace

DefaultsNote defaultsNote(const QList<NotePart> &parts)
{
    DefaultsNote note;
    for (const NotePart &part : parts) {
        if (part.fields.isEmpty())
            continue;
        note.box += part.head + u'\n' + part.fields + u'\n';
        note.logLine += part.head + u' ' + QString(part.fields).replace(u'\n', QStringLiteral("; ")) +
                        QStringLiteral(". ");
    }
    if (note.box.isEmpty())
        return {};
    const QString check = QStringLiteral("Sprawdź je przed zapisem konfiguracji do modułu.");
    note.box += check;
    note.logLine += check;
    return note;
}

FormConfigFile::FormConfigFile(TfrmGPRS1 &form, FormRules &rules, FieldRules &fields)
    : m_form(form), m_rules(rules), m_fields(fields)
{
}

ConfigValues FormConfigFile::values() const
{
    ConfigValues out;
    const QList<ConfigKey> &keys = configFileKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const ConfigKey &k = keys[i];
        QWidget *w = controlOf(i);
        QString text;
        int number = 0;
        if (const auto *e = qobject_cast<QLineEdit *>(w))
            text = e->text();
        else if (const auto *g = qobject_cast<platform::RadioGroup *>(w))
            number = g->itemIndex();
        else if (const auto *c = qobject_cast<QComboBox *>(w))
            number = heldSpeed(c).value_or(c->currentIndex());
        else if (const auto *b = qobject_cast<QCheckBox *>(w))
            number = b->isChecked() ? 1 : 0;
        else if (const auto *r = qobject_cast<QRadioButton *>(w))
            number = r->isChecked() ? 1 : 0;
        else if (const auto *l = qobject_cast<CheckListBox *>(w))
            number = l->isChecked(k.item) ? 1 : 0;
        if (k.kind != ConfigKind::Text)
            text = QString::number(number);
        out.texts.append(text);
        out.numbers.append(number);
    }
    // Saved for the module read, else for the file loaded since (none: a file of no kind), with the
    // firmware of the lists the speeds are positions in.
    out.savedFor = moduleRead() ? m_form.device().kind : m_kind;
    out.firmware = m_firmware;
    return out;
}

bool FormConfigFile::save(const QString &path, QString *error) const
{
    return saveValues(path, values(), error);
}

bool FormConfigFile::saveValues(const QString &path, const ConfigValues &values, QString *error)
{
    // The file's other sections and keys stay as they are.
    QByteArray existing;
    platform::FileReadError why;
    if (const std::optional<QByteArray> old = platform::readRegularFile(path, MaxFileSize, &why)) {
        // Read as a load reads it: a file saved by a Windows editor is UTF-8 after its mark.
        QString notText;
        const std::optional<QByteArray> text = platform::win1250FileText(*old, &notText);
        if (!text) {
            if (error)
                *error = fileError(path, notText);
            return false;
        }
        existing = *text;
    } else if (why.kind != platform::FileReadError::Kind::Missing) {
        if (error)
            *error = why.message();
        return false;
    }
    return platform::writeFileAtomically(path, composeConfigFile(values, existing), error, true);
}

platform::SavedAs FormConfigFile::saveValuesAs(const QString &caption, DeviceKind kind,
                                               const ConfigValues &values)
{
    const ConfigFileType type = configFileType(kind);
    platform::SaveAsRequest request;
    request.caption = caption;
    request.folder = configFolder();
    request.filter = type.filter;
    request.defaultSuffix = type.extension;
    request.finalName = [extension = type.extension](const QString &chosen) {
        return QFileInfo(chosen).suffix().isEmpty() ? chosen + QLatin1Char('.') + extension : chosen;
    };
    // A file of that name is replaced only when the technician says so ("Nie" keeps it).
    request.askBeforeOverwrite = true;
    request.failedText = QStringLiteral("Nie można zapisać konfiguracji.");
    request.log = [](const QString &line) { writeKxLog(QStringLiteral("SaveCfg"), line); };
    request.savedLine = platform::configSavedLine;
    request.write = [&values](const QString &path, QString *error) {
        return saveValues(path, values, error);
    };
    return platform::saveAs(request);
}

bool FormConfigFile::load(const QString &path, QString *error, LoadNotes *notes)
{
    platform::FileReadError readError;
    const std::optional<QByteArray> bytes = platform::readRegularFile(path, MaxFileSize, &readError);
    if (!bytes) {
        if (error)
            *error = readError.message();
        return false;
    }
    QString why;
    const std::optional<ConfigValues> values = parseConfigFile(*bytes, &why);
    if (!values) {
        if (error)
            *error = fileError(path, why);
        return false;
    }
    // The file says which kind of module it was saved for (else its name does): another kind's
    // values would land in fields this module does not have.
    const DeviceKind kind = configFileKind(path, *values);
    why = configFileKindRefusal(kind, m_form.device().kind, path);
    AppliedValues applied;
    if (!why.isEmpty() || !apply(*values, &why, kind, &applied)) {
        if (error)
            *error = fileError(path, why);
        return false;
    }
    // Said once the rules have run: they decide which fields the window shows.
    if (notes) {
        notes->defaulted = fieldsByPlace(applied.defaulted);
        notes->leftEmpty = fieldsByPlace(applied.leftEmpty);
        notes->fromModule = fieldsByPlace(applied.fromModule);
        notes->speedsByPosition = applied.speedsByPosition;
        notes->repeated = repeatedKeys(values->repeated);
    }
    return true;
}

QString FormConfigFile::fieldsByPlace(const QList<qsizetype> &keys) const
{
    // Each place of the window the module has, in the order of the keys: the captions of its fields
    // the keys name that it shows, and how many of its fields the keys do not name (shown or not: a
    // field an option box hides is a field of the group all the same).
    struct Place
    {
        FieldPlace where;
        QStringList fields;
        int others = 0;
    };
    QList<Place> places;
    const QList<ConfigKey> &all = configFileKeys();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QWidget *control = controlOf(i);
        if (!control)
            continue;
        const FieldPlace where = fieldPlace(control, m_form.gbCfg);
        if (!where.widget || !shownFor(where.widget, m_form.gbCfg))
            continue;
        auto place = std::find_if(places.begin(), places.end(),
                                  [&where](const Place &p) { return p.where.widget == where.widget; });
        if (place == places.end())
            place = places.insert(places.end(), Place{where, {}, 0});
        if (!keys.contains(i)) {
            ++place->others;
            continue;
        }
        if (!shownFor(control, m_form.gbCfg))
            continue;
        // A check list is one field, however many of its items the keys name.
        const QString caption = QStringLiteral("„%1”").arg(where.caption);
        if (!place->fields.contains(caption))
            place->fields.append(caption);
    }
    QStringList lines;
    for (const Place &place : std::as_const(places)) {
        if (place.fields.isEmpty())
            continue;
        const QString fields = place.others == 0 && place.where.group
                                   ? QStringLiteral("wszystkie pola")
                                   : place.fields.join(QStringLiteral(", "));
        lines << (place.where.place.isEmpty() ? fields
                                              : QStringLiteral("„%1”: %2").arg(place.where.place, fields));
    }
    return lines.join(QLatin1Char('\n'));
}

QString FormConfigFile::repeatedKeys(const QList<RepeatedKey> &repeated) const
{
    const QList<ConfigKey> &keys = configFileKeys();
    QStringList lines;
    for (const RepeatedKey &r : repeated) {
        const auto k =
            std::find_if(keys.cbegin(), keys.cend(), [&r](const ConfigKey &c) { return c.key == r.key; });
        const QWidget *control = k == keys.cend() ? nullptr : controlOf(k - keys.cbegin());
        QString line = control ? QStringLiteral("„%1” (%2)").arg(fieldCaption(control), r.key) : r.key;
        line += QStringLiteral(": wzięto „%1” (wiersz %2), pominięto ").arg(r.taken.value).arg(r.taken.line);
        QStringList passed;
        for (const RepeatedKey::Given &g : r.passed)
            passed << QStringLiteral("„%1” (wiersz %2)").arg(g.value).arg(g.line);
        lines << line + passed.join(QStringLiteral(", "));
    }
    return lines.join(QLatin1Char('\n'));
}

QWidget *FormConfigFile::controlOf(qsizetype key) const
{
    const QList<ConfigKey> &keys = configFileKeys();
    if (m_controls.isEmpty()) {
        for (const ConfigKey &k : keys)
            m_controls.append(m_form.control(k.control));
    }
    return m_controls.value(key);
}

bool FormConfigFile::noValue(qsizetype key, const QString &text, int number) const
{
    const QWidget *w = controlOf(key);
    if (qobject_cast<const platform::RadioGroup *>(w) || qobject_cast<const QComboBox *>(w))
        return number < 0;
    const auto *e = qobject_cast<const QLineEdit *>(w);
    return e && text.isEmpty() && m_fields.needsText(e);
}

ConfigValues FormConfigFile::withGapsFilled(const ConfigValues &values, AppliedValues *applied) const
{
    ConfigValues out = values;
    const QList<ConfigKey> &keys = configFileKeys();
    const bool overModule = moduleRead() && m_moduleValues.texts.size() == keys.size() &&
                            m_moduleValues.numbers.size() == keys.size();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const bool missing = values.defaulted.contains(i);
        const bool none = noValue(i, values.texts[i], values.numbers[i]);
        if (!overModule) {
            // The file's own, or the key's default: what else could stand there is not known yet.
            if (missing)
                (none ? applied->leftEmpty : applied->defaulted).append(i);
            continue;
        }
        // A field the module has that the firmware the file was saved on does not.
        const bool notOnItsFirmware = values.firmware != 0 &&
                                      !m_rules.shownOnFirmware(controlOf(i), values.firmware) &&
                                      m_rules.shownOnFirmware(controlOf(i), m_form.device().Firmware);
        if (missing || none || notOnItsFirmware) {
            out.texts[i] = m_moduleValues.texts[i];
            out.numbers[i] = m_moduleValues.numbers[i];
            applied->fromModule.append(i);
        }
    }
    return out;
}

bool FormConfigFile::moduleRead() const
{
    return m_form.device().kind != DeviceKind::Unknown;
}

bool FormConfigFile::offeredByModule(const QWidget *control, int number) const
{
    if (!moduleRead())
        return true;
    // The work modes a module does not offer cannot be chosen,
    if (const auto *g = qobject_cast<const platform::RadioGroup *>(control))
        return g != m_form.rgTryb || number < 0 || number >= g->count() || offered(g, number);
    // nor the CLO port where it has none.
    if (const auto *r = qobject_cast<const QRadioButton *>(control))
        return number == 0 || r->isEnabled();
    return true;
}

QString FormConfigFile::notOffered(const ConfigKey &key, const QString &text, const QWidget *control) const
{
    return QStringLiteral("wartość „%1” klucza %2 nie jest dostępna w polu „%3” dla odczytanego modułu (%4)")
        .arg(text, key.key, fieldCaption(control), moduleDescription(m_form.device()));
}

QString FormConfigFile::check(const ConfigValues &values, DeviceKind kind,
                              const QList<qsizetype> &fromModule) const
{
    const QList<ConfigKey> &keys = configFileKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        // The module's own values are not the file's to answer for.
        if (fromModule.contains(i))
            continue;
        const ConfigKey &k = keys[i];
        QWidget *w = controlOf(i);
        const QString &text = values.texts[i];
        const int number = values.numbers[i];
        if (!offeredByModule(w, number))
            return notOffered(k, text, w);
        bool fits = true;
        if (const auto *e = qobject_cast<QLineEdit *>(w)) {
            fits = text.size() <= e->maxLength();
            if (const std::optional<NumericRange> range = m_fields.rangeOf(e->objectName(), kind)) {
                const std::optional<qint64> v = decimalValue(text);
                fits = fits && (text.isEmpty() || (v && *v <= range->maximum));
            } else {
                fits = fits && m_fields.accepts(e, text);
            }
        } else if (const auto *g = qobject_cast<platform::RadioGroup *>(w)) {
            fits = number >= -1 && number < g->count();
        } else if (const auto *c = qobject_cast<QComboBox *>(w); c && speedPort(c) == 0) {
            fits = number >= -1 && number < c->count();
        }
        if (!fits)
            return QStringLiteral("wartość „%1” klucza %2 nie pasuje do pola „%3”")
                .arg(text, k.key, fieldCaption(w));
    }
    return {};
}

QString FormConfigFile::checkSelections() const
{
    // What a module offers is known once one has been read; a window that has read none holds
    // nothing against the file, its module's read does.
    if (!moduleRead())
        return {};
    const QList<ConfigKey> &keys = configFileKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const ConfigKey &k = keys[i];
        const auto *g = qobject_cast<platform::RadioGroup *>(controlOf(i));
        if (g && g->itemIndex() >= 0 && !offered(g, g->itemIndex()))
            return notOffered(k, QString::number(g->itemIndex()), g);
    }
    return {};
}

void FormConfigFile::set(const ConfigKey &k, const QString &text, int number)
{
    QWidget *w = m_form.control(k.control);
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        e->setText(text);
    } else if (auto *g = qobject_cast<platform::RadioGroup *>(w)) {
        g->setItemIndex(number);
    } else if (auto *c = qobject_cast<QComboBox *>(w)) {
        // The speeds are shown apart (showSpeeds()).
        if (speedPort(c) == 0)
            c->setCurrentIndex(number);
    } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
        m_rules.setChecked(b, number != 0);
    } else if (auto *l = qobject_cast<CheckListBox *>(w)) {
        l->setChecked(k.item, number != 0);
    } else if (qobject_cast<QRadioButton *>(w) &&
               k.control.endsWith(QLatin1String("CLO"), Qt::CaseInsensitive)) {
        // The pair of interface buttons of a schedule entry: its CLO key, which follows the RS-485
        // key, decides; an entry with neither selected reads from RS-485.
        auto *rs485 =
            qobject_cast<QRadioButton *>(m_form.control(k.control.chopped(3) + QStringLiteral("485")));
        auto *chosen = number != 0 ? static_cast<QRadioButton *>(w) : rs485;
        if (chosen)
            chosen->setChecked(true);
    }
}

int FormConfigFile::speedPort(const QWidget *control) const
{
    if (control == m_form.cbSpeedNr1)
        return 1;
    return control == m_form.cbSpeedNr2 ? 2 : 0;
}

QComboBox *FormConfigFile::speedList(int port) const
{
    return port == 1 ? m_form.cbSpeedNr1 : m_form.cbSpeedNr2;
}

std::optional<int> FormConfigFile::heldSpeed(const QComboBox *list) const
{
    const int port = speedPort(list);
    if (port == 0 || list->count() > 0)
        return std::nullopt;
    return m_heldSpeeds[static_cast<std::size_t>(port - 1)];
}

QString FormConfigFile::speedDoesNotFit(const ConfigValues &values, int port) const
{
    const qsizetype key = speedKey(port);
    return QStringLiteral("wartość „%1” klucza %2 nie pasuje do pola „%3”")
        .arg(values.texts[key], configFileKeys()[key].key, fieldCaption(speedList(port)));
}

QString FormConfigFile::speedWithoutModule(const ConfigValues &values, DeviceKind kind, int port,
                                           SpeedChoice *choice) const
{
    const int number = values.numbers[speedKey(port)];
    // The lists the positions are in: those of the firmware the file names, else those every firmware
    // of its kind has; else none, and the positions are held as they are.
    QStringList items;
    if (values.firmware != 0) {
        items = portSpeeds(values.firmware).list(port);
    } else if (const QList<QStringList> lists = portSpeedListsOfKind(kind, port); lists.size() == 1) {
        items = lists.first();
    }
    if (!items.isEmpty() && number >= items.size())
        return speedDoesNotFit(values, port);
    choice->items = items;
    if (items.isEmpty())
        choice->held = number;
    else
        choice->index = number;
    return {};
}

QString FormConfigFile::speedOverModule(const ConfigValues &values, int port, bool fromModule,
                                        SpeedChoice *choice, QStringList *byPosition) const
{
    const qsizetype key = speedKey(port);
    const QComboBox *list = speedList(port);
    const int number = values.numbers[key];
    // The module's own list; empty for a port it does not have.
    if (list->count() == 0) {
        choice->held = number;
        return {};
    }
    // The module's own speed: a position in its own list.
    if (fromModule || number == -1) {
        choice->index = number;
        return {};
    }
    if (values.firmware == 0) {
        // A position of unknown lists: taken in the module's list.
        if (number >= list->count())
            return speedDoesNotFit(values, port);
        choice->index = number;
        if (!oneRateAt(m_form.device().kind, port, number))
            *byPosition << QStringLiteral("„%1”: %2").arg(fieldCaption(list), list->itemText(number));
        return {};
    }
    // The rate the file meant, if the module offers it.
    const QStringList saved = portSpeeds(values.firmware).list(port);
    if (number >= saved.size())
        return speedDoesNotFit(values, port);
    choice->index = list->findText(saved[number]);
    if (choice->index >= 0)
        return {};
    return QStringLiteral("prędkość %1 (wartość „%2” klucza %3, zapisana dla firmware %4) nie jest dostępna "
                          "w polu „%5” dla odczytanego modułu (%6)")
        .arg(saved[number], values.texts[key], configFileKeys()[key].key,
             firmwareVersionText(values.firmware), fieldCaption(list), moduleDescription(m_form.device()));
}

QString FormConfigFile::chooseSpeeds(const ConfigValues &values, DeviceKind kind,
                                     const QList<qsizetype> &fromModule, SpeedChoices *choices,
                                     QStringList *byPosition) const
{
    for (int port = 1; port <= 2; ++port) {
        const bool modules = fromModule.contains(speedKey(port));
        if (!modules && values.numbers[speedKey(port)] < -1)
            return speedDoesNotFit(values, port);
        SpeedChoice *choice = &(*choices)[static_cast<std::size_t>(port - 1)];
        const QString why = moduleRead() ? speedOverModule(values, port, modules, choice, byPosition)
                                         : speedWithoutModule(values, kind, port, choice);
        if (!why.isEmpty())
            return why;
    }
    return {};
}

void FormConfigFile::showSpeeds(const SpeedChoices &choices)
{
    for (int port = 1; port <= 2; ++port) {
        const SpeedChoice &choice = choices[static_cast<std::size_t>(port - 1)];
        QComboBox *list = speedList(port);
        if (choice.items) {
            list->clear();
            list->addItems(*choice.items);
        }
        list->setCurrentIndex(list->count() == 0 ? -1 : choice.index);
        m_heldSpeeds[static_cast<std::size_t>(port - 1)] = list->count() == 0 ? choice.held : -1;
    }
}

bool FormConfigFile::apply(const ConfigValues &given, QString *error, DeviceKind kind, AppliedValues *applied)
{
    const QList<ConfigKey> &keys = configFileKeys();
    const auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (given.texts.size() != keys.size() || given.numbers.size() != keys.size())
        return fail(QStringLiteral("niepełny zestaw wartości"));
    AppliedValues notes;
    const ConfigValues values = withGapsFilled(given, &notes);
    QString why = check(values, kind, notes.fromModule);
    SpeedChoices speeds;
    QStringList byPosition;
    if (why.isEmpty())
        why = chooseSpeeds(values, kind, notes.fromModule, &speeds, &byPosition);
    if (!why.isEmpty())
        return fail(why);
    // What the window shows now, to be put back if a choice turns out to be one the module does
    // not offer once the rules have run (the lists are rebuilt only where no module has been read,
    // and then nothing is held against the file).
    ControlDefaults before;
    before.remember(m_form.gbCfg);
    const std::array<int, 2> held = m_heldSpeeds;
    for (qsizetype i = 0; i < keys.size(); ++i)
        set(keys[i], values.texts[i], values.numbers[i]);
    // The texts once more: a rule that a later key ran (the schedule entries' boxes run the network
    // control's) may have blanked a field its own key had filled.
    for (qsizetype i = 0; i < keys.size(); ++i) {
        if (auto *e = qobject_cast<QLineEdit *>(controlOf(i)))
            e->setText(values.texts[i]);
    }
    showSpeeds(speeds);
    why = checkSelections();
    if (why.isEmpty()) {
        // The form's values are the file's where no module has been read.
        if (!moduleRead()) {
            m_kind = kind;
            m_firmware = given.firmware;
        }
        notes.speedsByPosition = byPosition.join(u'\n');
        if (applied)
            *applied = notes;
        return true;
    }
    before.restore([this](QCheckBox *box, bool on) { m_rules.setChecked(box, on); });
    m_heldSpeeds = held;
    return fail(why);
}

void FormConfigFile::sessionStarting()
{
    m_heldSpeeds = {-1, -1};
    m_moduleValues = {};
}

void FormConfigFile::moduleValuesShown()
{
    if (moduleRead())
        m_moduleValues = values();
}

void FormConfigFile::moduleDecoded(const DeviceInfo &module)
{
    if (module.kind == DeviceKind::Unknown)
        return;
    m_kind = module.kind;
    m_firmware = module.Firmware;
    m_heldSpeeds = {-1, -1};
    // Until its blocks are read, the module is what the form shows.
    m_moduleValues = values();
}

} // namespace kxcfg
