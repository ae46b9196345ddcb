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
    for (const ConfigKey &k : configFileKeys()) {
        QWidget *w = m_form.control(k.control);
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
        existing = *old;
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
    QString byPosition;
    if (!why.isEmpty() || !apply(*values, &why, kind, &byPosition)) {
        if (error)
            *error = fileError(path, why);
        return false;
    }
    // Said once the rules have run: they decide which fields the window shows.
    if (notes) {
        notes->defaulted = defaultedFields(values->defaulted);
        notes->speedsByPosition = byPosition;
    }
    return true;
}

QString FormConfigFile::defaultedFields(const QList<qsizetype> &keys) const
{
    // Each place of the window in the order of the keys: the captions of its fields that took their
    // defaults, and how many of its fields did not.
    struct Place
    {
        FieldPlace where;
        QStringList fields;
        int kept = 0;
    };
    QList<Place> places;
    const QList<ConfigKey> &all = configFileKeys();
    for (qsizetype i = 0; i < all.size(); ++i) {
        const QWidget *control = m_form.control(all[i].control);
        if (!control || !shownFor(control, m_form.gbCfg))
            continue;
        const FieldPlace where = fieldPlace(control, m_form.gbCfg);
        auto place = std::find_if(places.begin(), places.end(),
                                  [&where](const Place &p) { return p.where.place == where.place; });
        if (place == places.end())
            place = places.insert(places.end(), Place{where, {}, 0});
        if (!keys.contains(i)) {
            ++place->kept;
            continue;
        }
        // A check list is one field, however many of its items took their defaults.
        const QString caption = QStringLiteral("„%1”").arg(where.caption);
        if (!place->fields.contains(caption))
            place->fields.append(caption);
    }
    QStringList lines;
    for (const Place &place : std::as_const(places)) {
        if (place.fields.isEmpty())
            continue;
        const QString fields = place.kept == 0 && place.where.group ? QStringLiteral("wszystkie pola")
                                                                    : place.fields.join(QStringLiteral(", "));
        lines << (place.where.place.isEmpty() ? fields
                                              : QStringLiteral("„%1”: %2").arg(place.where.place, fields));
    }
    return lines.join(QLatin1Char('\n'));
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

QString FormConfigFile::check(const ConfigValues &values, DeviceKind kind) const
{
    const QList<ConfigKey> &keys = configFileKeys();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const ConfigKey &k = keys[i];
        QWidget *w = m_form.control(k.control);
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
    for (const ConfigKey &k : configFileKeys()) {
        const auto *g = qobject_cast<platform::RadioGroup *>(m_form.control(k.control));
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

QString FormConfigFile::speedOverModule(const ConfigValues &values, int port, SpeedChoice *choice,
                                        QStringList *byPosition) const
{
    const qsizetype key = speedKey(port);
    const QComboBox *list = speedList(port);
    const int number = values.numbers[key];
    const bool defaulted = values.defaulted.contains(key);
    // The module's own list; empty for a port it does not have.
    if (list->count() == 0) {
        choice->held = number;
        return {};
    }
    if (number == -1)
        return {};
    if (values.firmware == 0 || defaulted) {
        // A position of unknown lists, or the default: taken in the module's list.
        if (number >= list->count())
            return speedDoesNotFit(values, port);
        choice->index = number;
        if (!defaulted && !oneRateAt(m_form.device().kind, port, number))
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

QString FormConfigFile::chooseSpeeds(const ConfigValues &values, DeviceKind kind, SpeedChoices *choices,
                                     QStringList *byPosition) const
{
    for (int port = 1; port <= 2; ++port) {
        if (values.numbers[speedKey(port)] < -1)
            return speedDoesNotFit(values, port);
        SpeedChoice *choice = &(*choices)[static_cast<std::size_t>(port - 1)];
        const QString why = moduleRead() ? speedOverModule(values, port, choice, byPosition)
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

bool FormConfigFile::apply(const ConfigValues &values, QString *error, DeviceKind kind,
                           QString *speedsByPosition)
{
    const QList<ConfigKey> &keys = configFileKeys();
    QString why = values.texts.size() == keys.size() && values.numbers.size() == keys.size()
                      ? check(values, kind)
                      : QStringLiteral("niepełny zestaw wartości");
    SpeedChoices speeds;
    QStringList byPosition;
    if (why.isEmpty())
        why = chooseSpeeds(values, kind, &speeds, &byPosition);
    if (!why.isEmpty()) {
        if (error)
            *error = why;
        return false;
    }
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
        if (auto *e = qobject_cast<QLineEdit *>(m_form.control(keys[i].control)))
            e->setText(values.texts[i]);
    }
    showSpeeds(speeds);
    why = checkSelections();
    if (why.isEmpty()) {
        // The form's values are the file's where no module has been read.
        if (!moduleRead()) {
            m_kind = kind;
            m_firmware = values.firmware;
        }
        if (speedsByPosition)
            *speedsByPosition = byPosition.join(u'\n');
        return true;
    }
    before.restore([this](QCheckBox *box, bool on) { m_rules.setChecked(box, on); });
    m_heldSpeeds = held;
    if (error)
        *error = why;
    return false;
}

void FormConfigFile::sessionStarting()
{
    m_heldSpeeds = {-1, -1};
}

void FormConfigFile::moduleDecoded(const DeviceInfo &module)
{
    if (module.kind == DeviceKind::Unknown)
        return;
    m_kind = module.kind;
    m_firmware = module.Firmware;
    m_heldSpeeds = {-1, -1};
}

} // namespace kxcfg
