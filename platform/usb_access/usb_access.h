#pragma once

#include <string>

// Whether this user may open a USB device, and what to do when not: the way to access differs
// from system to system.
namespace platform {

// False only where the system shows that this user may not open the device.
bool mayOpenUsbDevice(unsigned bus, unsigned address);

// For a device that cannot be opened for lack of access: what holds it back and how to get
// access, as one clause ("no access to ...: ...").
std::string usbAccessAdvice(unsigned bus, unsigned address);

// The same as a line of its own after the error line of a failed opening ("Hint: ...").
std::string usbAccessHint(unsigned bus, unsigned address);

}  // namespace platform
