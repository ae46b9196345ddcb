#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QGridLayout;
class QRadioButton;

namespace platform {

// A titled group of radio buttons with one selected item (or none, index -1), laid out in
// columns that fill top to bottom. itemIndexChanged() is the group's click: it fires whenever the
// selection changes, by a click or from code, and never when the selection stays as it was.
// The keyboard reaches the group on its selected item: Tab and Shift+Tab stop there alone (on the
// first enabled item when none is selected or the selected one is disabled), and the arrows move
// the choice.
class RadioGroup : public QGroupBox
{
    Q_OBJECT
    Q_PROPERTY(int itemIndex READ itemIndex WRITE setItemIndex NOTIFY itemIndexChanged)
public:
    explicit RadioGroup(QWidget *parent = nullptr);
    RadioGroup(const QString &title, const QStringList &items, int columns = 1, QWidget *parent = nullptr);
    // One column.
    RadioGroup(const QString &title, const QStringList &items, QWidget *parent)
        : RadioGroup(title, items, 1, parent)
    {
    }

    // Replaces the items; the selection becomes none (without a signal).
    void setItems(const QStringList &items);
    QStringList items() const;
    int count() const { return int(m_buttons.size()); }
    void setItemText(int index, const QString &text);

    int columns() const { return m_columns; }
    void setColumns(int columns);

    int itemIndex() const { return m_index; }
    // Values below -1 select none, values past the last item select the last one.
    void setItemIndex(int index);

    bool isItemEnabled(int index) const;
    // A disabled item keeps its selection.
    void setItemEnabled(int index, bool enabled);

    QRadioButton *button(int index) const;

signals:
    void itemIndexChanged(int index);

private:
    void arrange();
    void onToggled(int id, bool checked);
    // Makes the selected item the group's one tab stop.
    void keepTabStopOnSelection();

    QGridLayout *m_grid;
    QButtonGroup *m_group;
    QList<QRadioButton *> m_buttons;
    int m_columns = 1;
    int m_index = -1;
};

// The same for radio buttons that make one choice outside a RadioGroup (auto-exclusive in their
// parent): the checked one is their only tab stop (the first enabled one when none is checked or it
// is disabled), now and whenever the choice or a button's enabled state changes. Left to Qt, the
// tab stop is the button that last had the focus, so Tab would land on one that is not selected
// and a Space there would change the choice.
void keepTabStopOnChecked(const QList<QRadioButton *> &buttons);

} // namespace platform
