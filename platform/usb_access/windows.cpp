// USB access on Windows: libusb reaches a device through the WinUSB driver, which Zadig binds to
// it; nothing shows beforehand whether it is bound, so only a failed opening tells.

#include <cstdio>

#include "platform/usb_access/usb_access.h"

namespace platform {

std::string usbDeviceNode(unsigned bus, unsigned address) {
    char node[48];
    std::snprintf(node, sizeof node, "the USB device at bus %03u address %03u", bus, address);
    return node;
}

bool mayOpenUsbDevice(const std::string&) {
    return true;
}

std::string usbAccessAdvice() {
    return "bind the WinUSB driver to it with Zadig (see README-windows.txt) and replug the board";
}

}  // namespace platform
