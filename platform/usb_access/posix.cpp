// USB access on Linux: the device node under /dev/bus/usb, opened through our udev rule.

#include <unistd.h>

#include <cstdio>

#include "platform/usb_access/usb_access.h"

namespace platform {

std::string usbDeviceNode(unsigned bus, unsigned address) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
    return node;
}

bool mayOpenUsbDevice(const std::string& node) {
    return ::access(node.c_str(), R_OK | W_OK) == 0;
}

std::string usbAccessAdvice() {
    return std::string("install the udev rule ") + UDEV_RULE_FILE_NAME +
           " (see 'man vantrel') and replug the board, or run as root";
}

}  // namespace platform
