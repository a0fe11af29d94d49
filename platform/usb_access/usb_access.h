#pragma once

#include <string>

// How a user gets access to a USB device differs from system to system.
namespace platform {

// What opening the device at bus and address opens, as the user would look for it:
// "/dev/bus/usb/001/005" on Linux.
std::string usbDeviceNode(unsigned bus, unsigned address);

// Whether this user may open the device at that node; false only where the system shows it
// beforehand. Asking sends nothing to the device.
bool mayOpenUsbDevice(const std::string& node);

// What a user without access to a board can do about it.
std::string usbAccessAdvice();

}  // namespace platform
