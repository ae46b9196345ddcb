/*
 * Keeps a row of check boxes in index order and lays them out in a grid, so callers work with item
 * numbers. Replacing the items or changing the column count runs arrange() again.
 */
#include "check_list_box.h"

#include "form_builder.h"

#include <QCheckBox>
#include <QGridLayout>

namespace kxcfg {

CheckListBox::CheckListBox(QWidget *parent) : QFrame(parent), m_grid(new QGridLayout(this))
{
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
    m_grid->setContentsMargins(4, 2, 4, 2);
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(0);
}

void CheckListBox::setItems(const QStringList &items)
{
    qDeleteAll(m_boxes);
    m_boxes.clear();
    for (int i = 0; i < items.size(); ++i) {
        auto *b = new QCheckBox(items[i], this);
        // The index is captured by value, so a box reports the position it was created at; this
        // holds because setItems replaces the list whole.
        connect(b, &QCheckBox::toggled, this, [this, i](bool on) { emit itemCheckChanged(i, on); });
        m_boxes.append(b);
    }
    arrange();
}

QStringList CheckListBox::items() const
{
    QStringList out;
    for (const QCheckBox *b : m_boxes)
        out << b->text();
    return out;
}

void CheckListBox::setColumns(int columns)
{
    m_columns = qMax(1, columns);
    arrange();
}

void CheckListBox::arrange()
{
    build::placeInColumns(m_grid, m_boxes, m_columns);
}

bool CheckListBox::isChecked(int index) const
{
    const QCheckBox *b = box(index);
    return b && b->isChecked();
}

void CheckListBox::setChecked(int index, bool checked)
{
    if (QCheckBox *b = box(index))
        b->setChecked(checked);
}

QCheckBox *CheckListBox::box(int index) const
{
    // An index out of range gives nullptr, which isChecked answers with false and setChecked
    // ignores.
    return index >= 0 && index < m_boxes.size() ? m_boxes[index] : nullptr;
}

} // namespace kxcfg
