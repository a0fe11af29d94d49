#pragma once

#include <libusb.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "fx2/control_pipe.h"
#include "usb/attached_device.h"
#include "usb/bus.h"

// The libusb context: the bus of the program. A Libusb object must outlive every board it opens:
// the context ends with it.
class Libusb : public Bus {
public:
    using LibusbDeviceHandle = libusb_device_handle*;

    // An opened board: configuration 1, interface 0 claimed.
    class Device_Internal : public ControlPipe {
    public:
        explicit Device_Internal(const AttachedDevice& device);
        ~Device_Internal() override;
        Device_Internal(const Device_Internal&) = delete;
        Device_Internal& operator=(const Device_Internal&) = delete;

        void controlTransfer(uint8_t request_type, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                             std::span<uint8_t> data) override;
        void settle(std::chrono::milliseconds duration) override;

    private:
        // Whether a transfer that ended in `transfer_rc` ended because the board left the bus.
        bool isUnplugged(int transfer_rc) const;

        LibusbDeviceHandle libusbDeviceHandle = nullptr;
    };

    Libusb();
    ~Libusb() override;
    Libusb(const Libusb&) = delete;
    Libusb& operator=(const Libusb&) = delete;

    // The one enumeration of the bus. With the udev monitor that libusb runs on Linux, a later
    // call also sees the devices plugged in or out since.
    std::vector<AttachedDevice> attachedDevices() override;
    std::unique_ptr<ControlPipe> open(const AttachedDevice& device, bool own_context) override;

private:
    static constexpr unsigned timeoutValue = 500;  // milliseconds, every control transfer

    libusb_context* context = nullptr;
};
