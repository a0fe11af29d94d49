#include "usb/attached_device.h"

#include <cstdio>

#include "platform/usb_access/usb_access.h"

std::string AttachedDevice::deviceNode() const {
    return platform::usbDeviceNode(bus, address);
}

std::string AttachedDevice::ids() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", vid, pid);
    return text;
}

std::string accessAdvice() {
    return platform::usbAccessAdvice();
}

bool mayOpenNode(const std::string& node) {
    return platform::mayOpenUsbDevice(node);
}
