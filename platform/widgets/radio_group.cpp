/*
 * Keeps a set of radio buttons to one choice and one tab stop. In a RadioGroup a click arrives at
 * onToggled() through the button group, while code goes through setItemIndex(); both record the
 * choice in m_index, move the tab stop and emit the signal. Comparing with m_index first keeps one
 * change from being announced twice. Loose buttons get a helper object instead, which listens to
 * their toggles and enabled changes and applies the same placeTabStop().
 */
#include "radio_group.h"

#include "widget_lists.h"

#include <QButtonGroup>
#include <QEvent>
#include <QGridLayout>
#include <QPointer>
#include <QRadioButton>

#include <algorithm>

namespace platform {

namespace {

// Makes checked the one tab stop of the buttons, or the first enabled one when it is none or
// disabled. Whether a button can take the focus is asked of the button itself, not of what holds
// it, which may be disabled for a while as a whole.
void placeTabStop(const QList<QRadioButton *> &buttons, QRadioButton *checked)
{
    const auto usable = [](const QRadioButton *b) { return b->isEnabledTo(b->parentWidget()); };
    QRadioButton *stop = checked && usable(checked) ? checked : nullptr;
    if (!stop) {
        const auto enabled = std::find_if(buttons.cbegin(), buttons.cend(), usable);
        stop = enabled == buttons.cend() ? nullptr : *enabled;
    }
    for (QRadioButton *b : buttons) {
        const Qt::FocusPolicy policy = b->focusPolicy();
        // Only the tab bit changes, so focus by click stays as it was. With no usable button stop
        // is null and every button loses the bit.
        b->setFocusPolicy(b == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                    : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

// Keeps the tab stop of loose radio buttons on the checked one; lives with the first of them.
class TabStopOnChecked : public QObject
{
public:
    explicit TabStopOnChecked(const QList<QRadioButton *> &buttons) : QObject(buttons.first())
    {
        for (QRadioButton *b : buttons) {
            m_buttons.append(b);
            b->installEventFilter(this);
            connect(b, &QRadioButton::toggled, this, &TabStopOnChecked::place);
        }
        place();
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::EnabledChange)
            place();
        return false;
    }

private:
    void place()
    {
        QList<QRadioButton *> buttons;
        QRadioButton *checked = nullptr;
        for (QRadioButton *b : std::as_const(m_buttons)) {
            if (!b)
                continue; // gone before the first of them
            buttons.append(b);
            if (b->isChecked())
                checked = b;
        }
        placeTabStop(buttons, checked);
    }

    // This object is a child of the first button alone. The others may be deleted earlier, and
    // their pointers then turn null instead of dangling.
    QList<QPointer<QRadioButton>> m_buttons;
};

} // namespace

void keepTabStopOnChecked(const QList<QRadioButton *> &buttons)
{
    if (!buttons.isEmpty())
        new TabStopOnChecked(buttons);
}

RadioGroup::RadioGroup(QWidget *parent)
    : QGroupBox(parent), m_grid(new QGridLayout(this)), m_group(new QButtonGroup(this))
{
    m_grid->setContentsMargins(6, 2, 6, 4);
    m_grid->setHorizontalSpacing(10);
    m_grid->setVerticalSpacing(2);
    connect(m_group, &QButtonGroup::idToggled, this, &RadioGroup::onToggled);
}

RadioGroup::RadioGroup(const QString &title, const QStringList &items, int columns, QWidget *parent)
    : RadioGroup(parent)
{
    setTitle(title);
    // Set before setItems(), which lays the buttons out by it.
    m_columns = qMax(1, columns);
    setItems(items);
}

void RadioGroup::setItems(const QStringList &items)
{
    for (QRadioButton *b : std::as_const(m_buttons)) {
        m_group->removeButton(b);
        delete b;
    }
    m_buttons.clear();
    m_index = -1;
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QRadioButton(items[i], this);
        // The id is the button's place in m_buttons, so the id onToggled() gets serves directly as
        // the item index.
        m_group->addButton(b, i);
        m_buttons.append(b);
    }
    arrange();
    keepTabStopOnSelection();
}

QStringList RadioGroup::items() const
{
    QStringList out;
    for (const QRadioButton *b : m_buttons)
        out << b->text();
    return out;
}

void RadioGroup::setItemText(int index, const QString &text)
{
    if (QRadioButton *b = button(index))
        b->setText(text);
}

void RadioGroup::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    arrange();
}

void RadioGroup::arrange()
{
    placeInColumns(m_grid, m_buttons, m_columns);
}

void RadioGroup::setItemIndex(int index)
{
    // With 3 items -5 becomes -1 and 7 becomes 2. With no items the upper bound is 0 - 1 = -1, so
    // none is selected.
    if (index < -1)
        index = -1;
    if (index >= count())
        index = count() - 1;
    if (index == m_index)
        return;
    m_index = index;
    if (index < 0) {
        // An exclusive group does not let its checked button be unchecked, so that rule is lifted
        // while all are cleared. onToggled() ignores the unchecking.
        m_group->setExclusive(false);
        for (QRadioButton *b : std::as_const(m_buttons))
            b->setChecked(false);
        m_group->setExclusive(true);
    } else {
        m_buttons[index]->setChecked(true); // onToggled sees the index already set
    }
    keepTabStopOnSelection();
    emit itemIndexChanged(m_index);
}

void RadioGroup::onToggled(int id, bool checked)
{
    // A new choice toggles two buttons: going from 0 to 2, the report that 0 was unchecked is
    // dropped here and the one that 2 was checked counts.
    if (!checked || id == m_index)
        return;
    m_index = id;
    keepTabStopOnSelection();
    emit itemIndexChanged(m_index);
}

void RadioGroup::keepTabStopOnSelection()
{
    placeTabStop(m_buttons, button(m_index));
}

bool RadioGroup::isItemEnabled(int index) const
{
    const QRadioButton *b = button(index);
    // Unlike placeTabStop(), this asks for the state in effect: in a group disabled as a whole
    // each item answers false.
    return b && b->isEnabled();
}

void RadioGroup::setItemEnabled(int index, bool enabled)
{
    if (QRadioButton *b = button(index)) {
        b->setEnabled(enabled);
        // With items 0 and 1 enabled and 1 selected, disabling 1 moves the tab stop to 0, and
        // enabling it again brings the stop back.
        keepTabStopOnSelection();
    }
}

QRadioButton *RadioGroup::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

} // namespace platform
