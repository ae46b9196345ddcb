/*
 * Checks both directions of the serial port list: comPortItems joins device and description into
 * the items offered, and comPortDevice takes the device path back out of an item or a typed name.
 */
#include "kxcfg/link/serial_port_list.h"

#include <gtest/gtest.h>

using namespace kxcfg;

TEST(SerialPortList, DevicesWithTheirDescriptions)
{
    const QList<platform::SerialPortItem> ports = {
        {"/dev/ttyS0", "ttyS0", ""},
        {"/dev/ttyUSB0", "ttyUSB0", "FT232R USB UART (FTDI)"},
        {"/dev/ttyACM0", "ttyACM0", "  "},
    };
    // A description of blanks only counts as none, so ttyACM0 stays a bare path.
    EXPECT_EQ(comPortItems(ports),
              QStringList({"/dev/ttyS0", "/dev/ttyUSB0 - FT232R USB UART (FTDI)", "/dev/ttyACM0"}));
    for (const QString &item : GetComPorts())
        EXPECT_TRUE(item.startsWith("/dev/tty")) << item.toStdString();
}

TEST(SerialPortList, TheDeviceOfAnItemOrATypedPath)
{
    struct Row
    {
        const char *text;
        const char *device;
    };
    // A hyphen without blanks around it does not end the device: the by-id path comes back whole.
    const Row rows[] = {
        {"/dev/ttyUSB0 - FT232R USB UART (FTDI)", "/dev/ttyUSB0"},
        {"/dev/ttyS0", "/dev/ttyS0"},
        {"ttyUSB1", "/dev/ttyUSB1"},
        {" /dev/pts/7 ", "/dev/pts/7"},
        {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
        {"", ""},
    };
    for (const Row &r : rows)
        EXPECT_EQ(comPortDevice(QString::fromUtf8(r.text)), QString::fromUtf8(r.device)) << r.text;
}
