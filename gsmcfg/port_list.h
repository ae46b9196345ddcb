#pragma once

#include "platform/port.h"

#include <QComboBox>
#include <QList>
#include <QString>

#include <functional>

namespace gsm {

struct PortItem
{
    QString device;      // /dev/ttyUSB0
    QString description; // "FT232R USB UART (FTDI)" or empty

    bool operator==(const PortItem &) const = default;
};

// The items of the port list: with detection the serial devices present (the usual names when
// none is found), without it the usual device names.
QList<PortItem> portItems(bool detect);
// Replaces the detection (tests); nullptr restores it.
void setSerialPortDetector(std::function<QList<platform::SerialPortItem>()> detector);

// The port list: an editable drop-down of device paths (a typed path is accepted) whose popup
// shows each device's description beside its path.
class PortComboBox : public QComboBox
{
    Q_OBJECT
public:
    explicit PortComboBox(QWidget *parent = nullptr);

    // Replaces the items when they differ from the present ones, keeping the chosen or typed
    // path when it is still meaningful, else choosing the first item. True when they changed.
    bool setItems(const QList<PortItem> &items);
    QList<PortItem> items() const;
    // Chooses the item with this path, or types the path when no item has it.
    void choose(const QString &device);
    // The chosen or typed device path, empty when there is none.
    QString selectedDevice() const;

signals:
    // The list is about to open (it is refreshed then).
    void popupAboutToShow();

protected:
    void showPopup() override;
};

} // namespace gsm
