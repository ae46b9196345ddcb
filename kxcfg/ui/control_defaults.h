#pragma once

#include "platform/widgets/radio_group.h"

#include <QList>
#include <QPointer>
#include <QString>

#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace kxcfg {

// A control's value as text: an edit's text, a tick as "1" or "0", a selection as its index, the
// ticks of a check list one digit each; empty for any other control.
QString controlValueText(const QWidget *w);

// The values of a group of controls at one moment (texts, ticks, selections), to be put back
// later: the configuration controls start every session as the window first showed them.
class ControlDefaults
{
public:
    // Remembers every control below root, except those in keep (and what lies below them).
    void remember(QWidget *root, const QList<QWidget *> &keep = {});
    // Puts the remembered values back; option boxes are set through setBox.
    void restore(const std::function<void(QCheckBox *, bool)> &setBox) const;

private:
    template <class W, class V> struct Saved
    {
        QPointer<W> control;
        V value;
    };
    QList<Saved<QLineEdit, QString>> m_edits;
    QList<Saved<QPlainTextEdit, QString>> m_memos;
    QList<Saved<QCheckBox, bool>> m_boxes;
    QList<Saved<QRadioButton, bool>> m_radios;
    QList<Saved<platform::RadioGroup, int>> m_groups;
    QList<Saved<QComboBox, int>> m_lists;
};

} // namespace kxcfg
