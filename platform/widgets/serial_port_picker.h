#pragma once

#include "platform/port.h"

#include <QComboBox>
#include <QList>
#include <QString>

namespace platform {

// The serial-port picker: an editable drop-down of the serial devices, each with its description
// when it has one, that also takes a typed device path ("ttyUSB0" or "/dev/ttyUSB0").
class SerialPortPicker : public QComboBox
{
    Q_OBJECT
public:
    // Where a device's description shows: in the item's text ("/dev/ttyUSB0 - FT232R USB UART",
    // the text up to " - " naming the device), or beside the path in the open list only.
    enum class Descriptions { InItemText, BesideInList };

    explicit SerialPortPicker(QWidget *parent = nullptr,
                              Descriptions descriptions = Descriptions::InItemText);

    // Replaces the items when they differ from the present ones, keeping the chosen or typed
    // device when it is still meaningful, else choosing the first item. True when they changed.
    bool setPorts(const QList<SerialPortItem> &ports);
    // Replaces the items; none is chosen.
    void resetPorts(const QList<SerialPortItem> &ports);
    // The items (device and description).
    QList<SerialPortItem> ports() const;
    // Chooses the item of this device, or types the device path when no item has it.
    void choose(const QString &device);
    // The chosen or typed device path, empty when there is none.
    QString selectedDevice() const;

signals:
    // The list is about to open.
    void popupAboutToShow();

protected:
    void showPopup() override;

private:
    void fill(const QList<SerialPortItem> &ports);
    int indexOfDevice(const QString &device) const;

    Descriptions m_descriptions;
};

} // namespace platform
