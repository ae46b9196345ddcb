/*
 * Fills an editable combo box with serial devices and turns its text back into a device path. Each
 * item carries its path and trimmed description under roles of their own, so looking a device up
 * needs no parsing of the item's text. The edit's text is what a typed path and a chosen item have
 * in common, so selectedDevice() goes by that. setPorts() compares, refills through fill() and
 * restores the choice through choose().
 */
#include "serial_port_picker.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QStyledItemDelegate>

namespace platform {

namespace {

constexpr int DeviceRole = Qt::UserRole + 1;
constexpr int DescriptionRole = Qt::UserRole + 2;

// Shows "path   description" in the open list while the edit shows the path alone.
class DescriptionBesideDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        const QString desc = index.data(DescriptionRole).toString();
        // Only the painted text grows; the item's own text, which goes into the edit, stays the
        // bare path.
        if (!desc.isEmpty())
            option->text += QStringLiteral("   ") + desc;
    }
};

} // namespace

SerialPortPicker::SerialPortPicker(QWidget *parent, Descriptions descriptions)
    : QComboBox(parent), m_descriptions(descriptions)
{
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    // The width follows the minimum contents length, not the longest item, so a long description
    // does not widen the box.
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    if (descriptions == Descriptions::BesideInList) {
        setItemDelegate(new DescriptionBesideDelegate(this));
        setMinimumContentsLength(14);
    }
    setCurrentIndex(-1);
}

QList<SerialPortItem> SerialPortPicker::ports() const
{
    QList<SerialPortItem> out;
    for (int i = 0; i < count(); ++i) {
        const QString device = itemData(i, DeviceRole).toString();
        out.append({device, QFileInfo(device).fileName(), itemData(i, DescriptionRole).toString()});
    }
    return out;
}

void SerialPortPicker::fill(const QList<SerialPortItem> &ports)
{
    // Clearing and adding would each report a changed index or text from a half-filled list.
    const QSignalBlocker block(this);
    clear();
    for (const SerialPortItem &p : ports) {
        const QString description = p.description.trimmed();
        addItem(m_descriptions == Descriptions::InItemText ? serialPortItemText(p) : p.device);
        setItemData(count() - 1, p.device, DeviceRole);
        setItemData(count() - 1, description, DescriptionRole);
        if (m_descriptions == Descriptions::BesideInList)
            setItemData(count() - 1, description, Qt::ToolTipRole);
    }
    // A combo box makes the first item added to an empty list current by itself. This undoes it,
    // so both callers start with nothing chosen.
    setCurrentIndex(-1);
    setEditText(QString());
}

void SerialPortPicker::resetPorts(const QList<SerialPortItem> &ports)
{
    fill(ports);
}

bool SerialPortPicker::setPorts(const QList<SerialPortItem> &newPorts)
{
    const auto same = [](const QList<SerialPortItem> &a, const QList<SerialPortItem> &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            // fill() stores descriptions trimmed. Compared untrimmed, one with a trailing blank
            // would differ on each call and refill the list every time. The same devices in
            // another order do count as a change.
            if (a[i].device != b[i].device || a[i].description.trimmed() != b[i].description.trimmed())
                return false;
        }
        return true;
    };
    if (same(newPorts, ports()))
        return false;
    // Read before fill(), which empties the edit.
    const QString remembered = currentText().trimmed();
    fill(newPorts);
    if (!remembered.isEmpty())
        choose(serialPortItemDevice(remembered));
    else if (count() > 0)
        setCurrentIndex(0);
    return true;
}

int SerialPortPicker::indexOfDevice(const QString &device) const
{
    for (int i = 0; i < count(); ++i) {
        if (itemData(i, DeviceRole).toString() == device)
            return i;
    }
    return -1;
}

void SerialPortPicker::choose(const QString &device)
{
    const int i = indexOfDevice(device);
    if (i >= 0) {
        setCurrentIndex(i);
        setEditText(itemText(i));
    } else if (device.startsWith(u'/')) {
        // A path that no item has, such as that of a device just unplugged, stays in the edit with
        // no item current.
        setCurrentIndex(-1);
        setEditText(device);
    } else if (count() > 0) {
        setCurrentIndex(0);
    }
}

QString SerialPortPicker::selectedDevice() const
{
    return serialPortItemDevice(currentText());
}

void SerialPortPicker::showPopup()
{
    // Emitted before the list opens, so a directly connected slot can still refill the items that
    // are about to show.
    emit popupAboutToShow();
    QComboBox::showPopup();
}

} // namespace platform
