#pragma once

#include "platform/widgets/radio_group.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QWidget;

namespace platform {
class IniFile;
}

namespace kxcfg {

// The child of root whose object name is name, compared without regard to case; nullptr when
// there is none.
QWidget *findControl(const QWidget *root, const QString &name);

// Keeps chosen control properties of a window, and whether it is minimised, in one section of an
// ini file, one key per property named "<control>_<property>" after the control's object name:
// "Text" of a line edit, "ItemIndex" of a radio group or a combo box, "Checked" of a check box.
// A missing file or key, and a value that does not fit the control, leave the control as it is.
// The controls are given themselves, so that a control the window no longer has does not build.
class FormStorage
{
public:
    FormStorage(QWidget *form, const QString &section);

    void setIniFileName(const QString &path) { m_path = path; }
    QString iniFileName() const { return m_path; }

    void add(QLineEdit *edit);             // "<name>_Text"
    void add(platform::RadioGroup *group); // "<name>_ItemIndex"
    void add(QCheckBox *box);              // "<name>_Checked"
    void add(QComboBox *box);              // "<name>_ItemIndex"
    // A combo box whose choice is kept by its item's text beside its index: on restore the item
    // whose key(text) matches is selected, or none, so that a changed list never selects another
    // entry. A typed text that was no item comes back as typed when the box is editable.
    void addChoiceByText(QComboBox *box, std::function<QString(const QString &)> key);
    // A line edit whose text earlier versions kept and that must not stay in the file: its key
    // is neither read nor written, and it is removed on the next save.
    void addDropped(QLineEdit *edit);

    // False, with a message naming the file, when the file exists and cannot be read (then the
    // message says the settings will not be saved, and save() leaves the file as it is).
    bool restore(QString *error = nullptr);
    // False, with a message naming the file, when it cannot be read or written; the old file
    // stays as it is. Each failure is told once: the message is empty when one was told before.
    bool save(QString *error = nullptr);
    // save() has succeeded at least once.
    bool hasSaved() const { return m_saved; }

    static QString keyOf(const QString &control, const QString &property)
    {
        return control + QLatin1Char('_') + property;
    }

private:
    enum class Property { Text, ItemIndex, Checked };
    struct Item
    {
        QPointer<QWidget> control;
        Property property;
        std::function<QString(const QString &)> choiceKey; // set for a choice kept by text
    };
    void addItem(QWidget *control, Property property, std::function<QString(const QString &)> key = {});
    static QString keyOf(const Item &item);
    static QString notReadMessage(const platform::IniFile &ini);

    QWidget *m_form;
    QString m_section;
    QString m_path;
    QList<Item> m_items;
    QList<QString> m_dropped;
    bool m_saved = false;
    bool m_failureTold = false;
};

} // namespace kxcfg
