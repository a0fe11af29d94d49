#pragma once

#include <libusb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One USB device on the bus as the system names it, known from its descriptor alone: nothing
// is sent to it. It holds a libusb reference on the device for as long as a copy of it lives,
// which must end before the context that found it.
struct AttachedDevice {
    std::shared_ptr<libusb_device> device;
    uint8_t bus;
    uint8_t address;
    // As sysfs names the port: bus, then the port numbers from the root hub ("1-4.2").
    std::string port_path;
    std::vector<uint8_t> port_numbers;
    uint16_t vid;
    uint16_t pid;
    // The device descriptor's bDeviceClass: a hub (LIBUSB_CLASS_HUB) is never a board.
    uint8_t device_class;

    // "/dev/bus/usb/001/005", the node that opening it opens.
    std::string deviceNode() const;
    // "04B4:8613", as the user writes it after -d.
    std::string ids() const;
    bool isHub() const { return device_class == LIBUSB_CLASS_HUB; }
};
