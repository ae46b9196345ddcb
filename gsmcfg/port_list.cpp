/*
 * Fills an editable combo box with serial device paths and carries the user's choice over when the
 * list changes. portItems gathers candidates from the replaceable detector or the platform's
 * listing; setItems rebuilds the box only if they differ and hands the earlier text to choose. The
 * item text is the bare path, while the description sits under its own role and is joined to it
 * only for display.
 */
#include "port_list.h"

#include <QLineEdit>
#include <QStyledItemDelegate>

namespace gsm {

namespace {

std::function<QList<platform::SerialPortItem>()> &detector()
{
    static std::function<QList<platform::SerialPortItem>()> d;
    return d;
}

constexpr int DescriptionRole = Qt::UserRole + 1;

// Shows "path   description" in the popup while the edit shows the path alone.
class PortItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        // The base call fills option->text from the index, so the description has to be appended
        // after it.
        QStyledItemDelegate::initStyleOption(option, index);
        const QString desc = index.data(DescriptionRole).toString();
        if (!desc.isEmpty())
            option->text += QStringLiteral("   ") + desc;
    }
};

} // namespace

void setSerialPortDetector(std::function<QList<platform::SerialPortItem>()> d) { detector() = std::move(d); }

QList<PortItem> portItems(bool detect)
{
    QList<PortItem> out;
    if (detect) {
        const QList<platform::SerialPortItem> found = detector() ? detector()() : platform::listSerialPorts();
        for (const platform::SerialPortItem &p : found)
            out.append({p.device, p.description});
    }
    // Also the path taken without detection, as out is then still empty.
    if (out.isEmpty()) {
        for (const QString &d : platform::usualSerialDevices())
            out.append({d, {}});
    }
    return out;
}

PortComboBox::PortComboBox(QWidget *parent) : QComboBox(parent)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setItemDelegate(new PortItemDelegate(this));
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(14);
}

QList<PortItem> PortComboBox::items() const
{
    QList<PortItem> out;
    for (int i = 0; i < count(); ++i)
        out.append({itemText(i), itemData(i, DescriptionRole).toString()});
    return out;
}

bool PortComboBox::setItems(const QList<PortItem> &newItems)
{
    if (newItems == items())
        return false;
    // Read before clear(), which empties the edit.
    const QString remembered = currentText().trimmed();
    {
        // Silences the rebuild, in which the first addItem would select itself; the selection made
        // after this scope does emit signals.
        const QSignalBlocker block(this);
        clear();
        for (const PortItem &p : newItems) {
            addItem(p.device);
            setItemData(count() - 1, p.description, DescriptionRole);
            setItemData(count() - 1, p.description, Qt::ToolTipRole);
        }
        setCurrentIndex(-1);
        setEditText(QString());
    }
    if (!remembered.isEmpty())
        choose(platform::normalizeSerialDevice(remembered));
    else if (count() > 0)
        setCurrentIndex(0);
    return true;
}

void PortComboBox::choose(const QString &device)
{
    // MatchFixedString alone ignores case, but device paths differ by case.
    const int i = findText(device, Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (i >= 0) {
        setCurrentIndex(i);
        setEditText(itemText(i));
    } else if (device.startsWith(u'/')) {
        // Index -1 clears the edit, so the path is written afterwards.
        setCurrentIndex(-1);
        setEditText(device);
    } else if (count() > 0) {
        setCurrentIndex(0);
    }
}

QString PortComboBox::selectedDevice() const { return platform::normalizeSerialDevice(currentText()); }

void PortComboBox::showPopup()
{
    // Emitted first so that a directly connected slot can call setItems before the list opens.
    emit popupAboutToShow();
    QComboBox::showPopup();
}

} // namespace gsm
