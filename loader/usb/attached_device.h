#pragma once

#include <libusb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One USB device on the bus as the system names it, known from its descriptor and its device
// node alone: nothing is sent to it. It holds a libusb reference on the device for as long as a
// copy of it lives, which must end before the context that found it.
struct AttachedDevice {
    // Null for a device that no libusb context found (a test's).
    std::shared_ptr<libusb_device> device;
    uint8_t bus;
    uint8_t address;
    // As sysfs names the port: bus, then the port numbers from the root hub ("1-4.2").
    std::string port_path;
    std::vector<uint8_t> port_numbers;
    uint16_t vid;
    uint16_t pid;
    // Whether this user may read and write its device node, which opening it needs.
    bool may_open;
    // The device descriptor's bDeviceClass: a hub (LIBUSB_CLASS_HUB) is never a board.
    uint8_t device_class = 0;

    // "/dev/bus/usb/001/005" on Linux, the node that opening it opens (platform/usb_access).
    std::string deviceNode() const;
    // "04B4:8613", as the user writes it after -d.
    std::string ids() const;
    bool isHub() const { return device_class == LIBUSB_CLASS_HUB; }
};

// What a user without access to a board's device node can do about it.
std::string accessAdvice();

// Whether this user may read and write the device node at `node`; asking sends nothing.
bool mayOpenNode(const std::string& node);
