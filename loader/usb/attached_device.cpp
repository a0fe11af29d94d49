#include "usb/attached_device.h"

#include <unistd.h>

#include <cstdio>

std::string AttachedDevice::deviceNode() const {
    char node[32];
    std::snprintf(node, sizeof node, "/dev/bus/usb/%03u/%03u", bus, address);
    return node;
}

std::string AttachedDevice::ids() const {
    char text[16];
    std::snprintf(text, sizeof text, "%04X:%04X", vid, pid);
    return text;
}

std::string accessAdvice() {
    return std::string("install the udev rule ") + UDEV_RULE_FILE_NAME +
           " (see 'man vantrel') and replug the board, or run as root";
}

bool mayOpenNode(const std::string& node) {
    return access(node.c_str(), R_OK | W_OK) == 0;
}
