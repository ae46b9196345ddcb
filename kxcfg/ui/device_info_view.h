#pragma once

class QWidget;

namespace kxcfg {

struct DeviceInfo;

// Shows what block 00 said on the main window: the text in `memDevInfo` (and `gbDeviceInfo`
// shown), the port speed lists, the port-2 caption, the serial-number edit, the layout of the
// port and time pages by device kind, and the work modes a module offers. Controls are found
// by name below `form`; one that is missing is left out. Rows are moved only where their parent
// has no layout.
void applyDeviceInfo(QWidget *form, const DeviceInfo &info);

} // namespace kxcfg
