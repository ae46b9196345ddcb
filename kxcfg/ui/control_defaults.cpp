/*
 * Takes a snapshot of a window's input controls and puts it back later. remember() walks the
 * widgets below a root and files each supported one in a list by type; restore() goes through
 * those lists in a fixed order, because setting one control can change another. Controls are held
 * through QPointer, so one deleted between the two calls is passed over. controlValueText() stands
 * apart and shares no state with them.
 */
#include "control_defaults.h"

#include "kxcfg/widgets/check_list_box.h"
#include "platform/widgets/radio_group.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

namespace kxcfg {

namespace {

// Climbs from w towards root, so a widget also counts when an ancestor below root is listed. The
// climb stops before root, so listing root itself has no effect.
bool kept(const QWidget *w, const QWidget *root, const QList<QWidget *> &keep)
{
    for (; w && w != root; w = w->parentWidget()) {
        if (keep.contains(const_cast<QWidget *>(w)))
            return true;
    }
    return false;
}

} // namespace

QString controlValueText(const QWidget *w)
{
    if (const auto *e = qobject_cast<const QLineEdit *>(w))
        return e->text();
    if (const auto *b = qobject_cast<const QAbstractButton *>(w))
        return b->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    if (const auto *g = qobject_cast<const platform::RadioGroup *>(w))
        return QString::number(g->itemIndex());
    if (const auto *c = qobject_cast<const QComboBox *>(w))
        return QString::number(c->currentIndex());
    QString ticks;
    if (const auto *l = qobject_cast<const CheckListBox *>(w)) {
        // Three rows with only the middle one ticked give "010".
        for (int i = 0; i < l->count(); ++i)
            ticks += l->isChecked(i) ? u'1' : u'0';
    }
    return ticks;
}

void ControlDefaults::remember(QWidget *root, const QList<QWidget *> &keep)
{
    *this = ControlDefaults();
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (kept(w, root, keep))
            continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // The line edit of an editable combo box is its direct child; it is left out because
            // the combo is remembered by its index.
            if (!qobject_cast<QComboBox *>(e->parentWidget()))
                m_edits.append({e, e->text()});
        } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
            m_memos.append({m, m->toPlainText()});
        } else if (auto *b = qobject_cast<QCheckBox *>(w)) {
            m_boxes.append({b, b->isChecked()});
        } else if (auto *r = qobject_cast<QRadioButton *>(w)) {
            // The buttons of a radio group go with the group's selection.
            if (!qobject_cast<platform::RadioGroup *>(r->parentWidget()))
                m_radios.append({r, r->isChecked()});
        } else if (auto *g = qobject_cast<platform::RadioGroup *>(w)) {
            m_groups.append({g, g->itemIndex()});
        } else if (auto *c = qobject_cast<QComboBox *>(w)) {
            m_lists.append({c, c->currentIndex()});
        }
    }
}

void ControlDefaults::restore(const std::function<void(QCheckBox *, bool)> &setBox) const
{
    for (const auto &s : m_groups) {
        if (s.control)
            s.control->setItemIndex(s.value);
    }
    for (const auto &s : m_lists) {
        // If the list has shrunk, a saved index of 5 with 4 items left becomes -1, no selection. A
        // saved -1 passes the test and stays -1.
        if (s.control)
            s.control->setCurrentIndex(s.value < s.control->count() ? s.value : -1);
    }
    // Exclusive buttons: the one to be checked last, which clears the others.
    for (const bool on : {false, true}) {
        for (const auto &s : m_radios) {
            if (s.control && s.value == on)
                s.control->setChecked(on);
        }
    }
    // setBox is called even for a box that already has its saved state, so it must hold a
    // callable.
    for (const auto &s : m_boxes) {
        if (s.control)
            setBox(s.control, s.value);
    }
    // Texts last: the rules of the boxes may have written into edits.
    for (const auto &s : m_edits) {
        if (s.control)
            s.control->setText(s.value);
    }
    for (const auto &s : m_memos) {
        if (s.control)
            s.control->setPlainText(s.value);
    }
}

} // namespace kxcfg
