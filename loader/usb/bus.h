#pragma once

#include <memory>
#include <vector>

#include "fx2/control_pipe.h"
#include "usb/attached_device.h"

// The USB bus as the board service sees it: the devices on it and the opening of one. libusb is
// the bus of the program; a test may put a simulated board on a bus of its own.
class Bus {
public:
    virtual ~Bus() = default;

    // Every device on the bus now but the root hubs, in the order of their places. A later call
    // also sees the devices plugged in or out since.
    virtual std::vector<AttachedDevice> attachedDevices() = 0;

    // Opens `device`, which this bus found, ready for control transfers. `own_context`: through
    // a context of its own, for one of several boards served at the same time.
    virtual std::unique_ptr<ControlPipe> open(const AttachedDevice& device, bool own_context) = 0;
};
