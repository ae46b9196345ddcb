#include "radio_group.h"

#include "widget_lists.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

#include <algorithm>

namespace platform {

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
    if (index < -1)
        index = -1;
    if (index >= count())
        index = count() - 1;
    if (index == m_index)
        return;
    m_index = index;
    if (index < 0) {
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
    if (!checked || id == m_index)
        return;
    m_index = id;
    keepTabStopOnSelection();
    emit itemIndexChanged(m_index);
}

void RadioGroup::keepTabStopOnSelection()
{
    // Left to themselves, the buttons of a group are each a tab stop until one of them has had
    // the focus, so Tab would first land on the top item whichever is selected. Whether an item
    // can take the focus is asked of the item itself, not of the group, which may be disabled
    // for a while as a whole.
    QRadioButton *stop = button(m_index);
    if (!stop || !stop->isEnabledTo(this)) {
        const auto enabled = std::find_if(m_buttons.cbegin(), m_buttons.cend(),
                                          [this](const QRadioButton *b) { return b->isEnabledTo(this); });
        stop = enabled == m_buttons.cend() ? nullptr : *enabled;
    }
    for (QRadioButton *b : std::as_const(m_buttons)) {
        const Qt::FocusPolicy policy = b->focusPolicy();
        b->setFocusPolicy(b == stop ? Qt::FocusPolicy(policy | Qt::TabFocus)
                                    : Qt::FocusPolicy(policy & ~Qt::TabFocus));
    }
}

bool RadioGroup::isItemEnabled(int index) const
{
    const QRadioButton *b = button(index);
    return b && b->isEnabled();
}

void RadioGroup::setItemEnabled(int index, bool enabled)
{
    if (QRadioButton *b = button(index)) {
        b->setEnabled(enabled);
        keepTabStopOnSelection();
    }
}

QRadioButton *RadioGroup::button(int index) const
{
    return index >= 0 && index < m_buttons.size() ? m_buttons[index] : nullptr;
}

} // namespace platform
