/*
 * Carries the properties of registered controls between a window and one section of an ini file.
 * The add calls collect pairs of control and property, and restore() and save() walk that list,
 * deriving the key from the control's object name. The file name has to be set and the controls
 * registered before either runs. The controls are held by guarded pointers, so one destroyed in
 * the meantime is skipped. Both share the flag that a failure was told, so a failed restore() also
 * silences the message of a later failed save().
 */
#include "form_state.h"

#include "platform/widgets/radio_group.h"

#include "platform/ini_file.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QWidget>

namespace kxcfg {

namespace {

const QString kWindowState = QStringLiteral("WindowState");
// The window states as the old store numbered them.
enum { wsNormal = 0, wsMinimized = 1 };

// The result tells an absent or non-numeric value from a stored 0, which *v alone could not.
bool readInt(const platform::IniFile &ini, const QString &section, const QString &key, int *v)
{
    return ini.valueExists(section, key) && platform::strToIntOk(ini.readString(section, key), v);
}

bool readBoolValue(const platform::IniFile &ini, const QString &section, const QString &key, bool *v)
{
    if (!ini.valueExists(section, key))
        return false;
    // Besides the two words a whole number is taken, non-zero being true: "true" and "-1" give
    // true, "0" gives false, while "yes" fails and leaves *v as it was.
    const QString s = ini.readString(section, key).trimmed();
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
        *v = true;
        return true;
    }
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0) {
        *v = false;
        return true;
    }
    int i = 0;
    if (!platform::strToIntOk(s, &i))
        return false;
    *v = i != 0;
    return true;
}

} // namespace

QWidget *findControl(const QWidget *root, const QString &name)
{
    if (!root || name.isEmpty())
        return nullptr;
    // The search covers descendants at any depth but not root itself; of several with the same
    // name the first in child order is returned.
    const auto all = root->findChildren<QWidget *>();
    for (QWidget *w : all)
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return w;
    return nullptr;
}

FormStorage::FormStorage(QWidget *form, const QString &section) : m_form(form), m_section(section) {}

void FormStorage::addItem(QWidget *control, Property property, std::function<QString(const QString &)> key)
{
    Q_ASSERT(control && !control->objectName().isEmpty());
    // A control without an object name would get the key "_Text" or the like and share it with
    // other unnamed ones, so where asserts are compiled out it is left out of the list.
    if (control && !control->objectName().isEmpty())
        m_items.append({control, property, std::move(key)});
}

void FormStorage::add(QLineEdit *edit)
{
    addItem(edit, Property::Text);
}

void FormStorage::add(platform::RadioGroup *group)
{
    addItem(group, Property::ItemIndex);
}

void FormStorage::add(QCheckBox *box)
{
    addItem(box, Property::Checked);
}

void FormStorage::add(QComboBox *box)
{
    addItem(box, Property::ItemIndex);
}

void FormStorage::addChoiceByText(QComboBox *box, std::function<QString(const QString &)> key)
{
    addItem(box, Property::ItemIndex, std::move(key));
}

void FormStorage::addDropped(QLineEdit *edit)
{
    Q_ASSERT(edit && !edit->objectName().isEmpty());
    if (edit)
        m_dropped.append(keyOf(edit->objectName(), QStringLiteral("Text")));
}

QString FormStorage::keyOf(const Item &item)
{
    // The order must follow the enumerators of Property, whose values index this array.
    static const QString names[] = {QStringLiteral("Text"), QStringLiteral("ItemIndex"),
                                    QStringLiteral("Checked")};
    return keyOf(item.control->objectName(), names[static_cast<int>(item.property)]);
}

QString FormStorage::notReadMessage(const platform::IniFile &ini)
{
    return QStringLiteral("Nie można odczytać pliku %1\nUstawienia nie zostaną zapisane.")
        .arg(ini.loadError());
}

bool FormStorage::restore(QString *error)
{
    const platform::IniFile ini(m_path);
    if (ini.loadFailed()) {
        if (error)
            *error = notReadMessage(ini);
        // The message above already says that the settings will not be saved, so save() meeting
        // the same unreadable file adds no second one.
        m_failureTold = true;
        return false;
    }
    const QString &s = m_section;

    int state = 0;
    // Any number other than wsMinimized gives a normal window.
    if (readInt(ini, s, kWindowState, &state))
        m_form->setWindowState(state == wsMinimized ? Qt::WindowMinimized : Qt::WindowNoState);

    for (const Item &item : std::as_const(m_items)) {
        QWidget *w = item.control;
        if (!w)
            continue;
        const QString key = keyOf(item);
        switch (item.property) {
        case Property::Text:
            if (auto *e = qobject_cast<QLineEdit *>(w); e && ini.valueExists(s, key))
                e->setText(ini.readString(s, key)); // cut to the edit's length
            break;
        case Property::Checked: {
            bool on = false;
            if (auto *c = qobject_cast<QCheckBox *>(w); c && readBoolValue(ini, s, key, &on))
                c->setChecked(on);
            break;
        }
        case Property::ItemIndex: {
            int index = 0;
            if (auto *rg = qobject_cast<platform::RadioGroup *>(w)) {
                // -1 is a valid value, no item selected: a group of three takes -1 to 2 and
                // ignores 3.
                if (readInt(ini, s, key, &index) && index >= -1 && index < rg->count())
                    rg->setItemIndex(index);
            } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
                if (item.choiceKey) {
                    const QString textKey = keyOf(w->objectName(), QStringLiteral("Text"));
                    // A stored index without a stored text is not used for such a box; its
                    // selection stays as it is.
                    if (!ini.valueExists(s, textKey))
                        continue;
                    const QString text = ini.readString(s, textKey);
                    const QString wanted = item.choiceKey(text);
                    int found = -1;
                    // The loop runs on after a match, so of several items with the same key the
                    // last is selected. An empty wanted key matches nothing, even an item whose
                    // own key is empty.
                    for (int i = 0; i < cb->count() && !wanted.isEmpty(); ++i)
                        if (item.choiceKey(cb->itemText(i)) == wanted)
                            found = i;
                    cb->setCurrentIndex(found);
                    // A typed device (one not plugged in yet) comes back as typed.
                    const bool typed = readInt(ini, s, key, &index) && index == -1;
                    // Only an index stored as -1 marks a typed text. An entry that was in the list
                    // at saving and has since gone has an index of 0 or more, and leaves the box
                    // with no selection.
                    if (found < 0 && typed && cb->isEditable())
                        cb->setEditText(text);
                } else if (readInt(ini, s, key, &index) && index >= -1 && index < cb->count()) {
                    cb->setCurrentIndex(index);
                }
            }
            break;
        }
        }
    }
    return true;
}

bool FormStorage::save(QString *error)
{
    // Other sections of the file are kept; a file that cannot be read is not replaced. A failure
    // is told once: a later one returns false with no message.
    const auto fail = [&](const QString &message) {
        if (error)
            *error = m_failureTold ? QString() : message;
        m_failureTold = true;
        return false;
    };
    // The file is loaded afresh, so what another writer put into it since restore() is kept.
    platform::IniFile ini(m_path);
    if (ini.loadFailed())
        return fail(notReadMessage(ini));
    const QString &s = m_section;

    ini.writeInteger(s, kWindowState, m_form->isMinimized() ? wsMinimized : wsNormal);
    for (const Item &item : std::as_const(m_items)) {
        QWidget *w = item.control;
        if (!w)
            continue;
        const QString key = keyOf(item);
        if (auto *e = qobject_cast<QLineEdit *>(w); e && item.property == Property::Text) {
            ini.writeString(s, key, e->text());
        } else if (auto *c = qobject_cast<QCheckBox *>(w); c && item.property == Property::Checked) {
            ini.writeBool(s, key, c->isChecked());
        } else if (auto *rg = qobject_cast<platform::RadioGroup *>(w)) {
            ini.writeInteger(s, key, rg->itemIndex());
        } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
            // An editable list whose text is not its current item's holds a typed choice.
            const int index = cb->currentIndex();
            // With item 0 "COM1" current and "COM7" typed over it, the index is still 0 but the
            // texts differ, so -1 is stored.
            const bool typed = cb->isEditable() && (index < 0 || cb->itemText(index) != cb->currentText());
            ini.writeInteger(s, key, typed ? -1 : index);
            if (item.choiceKey)
                ini.writeString(s, keyOf(w->objectName(), QStringLiteral("Text")), cb->currentText());
        }
    }
    // The removal follows the writing, so a key that was both added and dropped ends up out of the
    // file.
    for (const QString &key : std::as_const(m_dropped))
        ini.deleteKey(s, key);

    QString why;
    if (!ini.save(&why))
        return fail(QStringLiteral("Nie można zapisać pliku %1").arg(why));
    // Set only after the file is written, and not taken back when a later save fails.
    m_saved = true;
    return true;
}

} // namespace kxcfg
