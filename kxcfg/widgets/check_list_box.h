#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QCheckBox;
class QGridLayout;

namespace kxcfg {

// A list of items, each with its own tick, shown in columns that fill top to bottom.
class CheckListBox : public QFrame
{
    Q_OBJECT
public:
    explicit CheckListBox(QWidget *parent = nullptr);

    // Replaces the items, all unticked.
    void setItems(const QStringList &items);
    void clear() { setItems({}); }
    QStringList items() const;
    int count() const { return int(m_boxes.size()); }

    int columns() const { return m_columns; }
    void setColumns(int columns);

    bool isChecked(int index) const;
    void setChecked(int index, bool checked);

    QCheckBox *box(int index) const;

signals:
    // An item's tick changed, by a click or from code.
    void itemCheckChanged(int index, bool checked);

private:
    void arrange();

    QGridLayout *m_grid;
    QList<QCheckBox *> m_boxes;
    int m_columns = 1;
};

} // namespace kxcfg
