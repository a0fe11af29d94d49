#pragma once

#include <libusb.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "fx2/control_pipe.h"
#include "fx2/usb_ids.h"
#include "usb/attached_device.h"

// The libusb context, discovery of supported boards and the one open board. A Libusb object
// must outlive every Device it hands out: the context ends with it.
class Libusb {
public:
    // One supported device seen on the bus; holds a libusb reference while in supported_boards.
    class LibUsbDevice {
    public:
        libusb_device* device;
        uint16_t pid;
        uint16_t vid;
        const char* description;

        LibUsbDevice(libusb_device* device, uint16_t pid, uint16_t vid, const char* description)
            : device(device), pid(pid), vid(vid), description(description) {}
    };

private:
    static constexpr unsigned timeoutValue = 500;  // milliseconds, every control transfer

    using LibUsbDeviceList = std::vector<LibUsbDevice>;

public:
    using LibusbDeviceHandle = libusb_device_handle*;

private:
    LibUsbDeviceList supported_boards;
    libusb_context* context = nullptr;

    void releaseUsbDevices();

public:
    // An opened board: configuration 1, interface 0 claimed. Only ever held through Device.
    class Device_Internal : public ControlPipe {
    private:
        LibusbDeviceHandle libusbDeviceHandle = nullptr;

    public:
        const uint16_t vid;
        const uint16_t pid;
        const char* description;

        explicit Device_Internal(LibUsbDevice device);
        ~Device_Internal() override;
        Device_Internal(const Device_Internal&) = delete;
        Device_Internal& operator=(const Device_Internal&) = delete;

        void controlTransfer(uint8_t request_type, uint8_t bRequest, uint16_t wValue, uint16_t wIndex,
                             std::span<uint8_t> data) override;
        void settle(std::chrono::milliseconds duration) override;

    private:
        // Whether a transfer that ended in `transfer_rc` ended because the board left the bus.
        bool isUnplugged(int transfer_rc) const;
    };

    using Device = std::shared_ptr<Device_Internal>;

    Libusb();
    ~Libusb();
    Libusb(const Libusb&) = delete;
    Libusb& operator=(const Libusb&) = delete;

    void findUsbDevices(const UsbId* usbIds);
    Device openDevice(const UsbId* usbIds);

    // Every device on the bus now but the root hubs, in libusb's order. With the udev monitor
    // that libusb runs on Linux, a later call also sees the devices plugged in or out since.
    std::vector<AttachedDevice> attachedDevices();
    // Opens this one, named `description` in what vantrel prints about it.
    static Device openDevice(const AttachedDevice& device, const char* description);
};
