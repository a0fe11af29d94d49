// USB access on Linux: the device node under /dev/bus/usb and our udev rule.

#include <unistd.h>

#include <cstdio>

#include "platform/usb_access/usb_access.h"

namespace platform {

namespace {

std::string deviceNode(unsigned bus, unsigned address) {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
    return node;
}

}  // namespace

bool mayOpenUsbDevice(unsigned bus, unsigned address) {
    return ::access(deviceNode(bus, address).c_str(), R_OK | W_OK) == 0;
}

std::string usbAccessAdvice(unsigned bus, unsigned address) {
    return "no access to " + deviceNode(bus, address) +
           ": install the udev rule " UDEV_RULE_FILE_NAME
           " (see 'man vantrel') and replug the board, or run as root";
}

std::string usbAccessHint(unsigned bus, unsigned address) {
    return "Hint: no write access to " + deviceNode(bus, address) +
           "; install the udev rule " UDEV_RULE_FILE_NAME
           " (see 'man vantrel') and replug the board, or run as root";
}

}  // namespace platform
