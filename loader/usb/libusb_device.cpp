#include "usb/libusb_device.h"

#include <cstdio>
#include <exception>
#include <string>
#include <thread>

#include "error/vantrel_error.h"

namespace {

// Lack of access is the usual trouble on a desktop: say which node it is and how to get access.
std::string accessAdvice(libusb_device* device) {
    char text[200];
    std::snprintf(text, sizeof text,
                  "Hint: no write access to /dev/bus/usb/%03u/%03u; install the udev rule %s (see 'man "
                  "vantrel') and replug the board, or run as root",
                  libusb_get_bus_number(device), libusb_get_device_address(device), UDEV_RULE_FILE_NAME);
    return text;
}

}  // namespace

Libusb::Libusb() {
    const int rc = libusb_init(&context);
    if (rc != 0) {
        throw VantrelError("libusb_init() Failed, rc=%d, %s\n", rc, libusb_error_name(rc));
    }
}

Libusb::~Libusb() {
    try {
        releaseUsbDevices();
        libusb_exit(context);
    } catch (const std::exception&) {
        // A destructor must not throw; nothing useful can be done about a failed tear-down.
    }
}

void Libusb::releaseUsbDevices() {
    for (const LibUsbDevice& entry : supported_boards) {
        libusb_unref_device(entry.device);
    }
    supported_boards.clear();
}

void Libusb::findUsbDevices(const UsbId* usbIds) {
    releaseUsbDevices();

    libusb_device** list = nullptr;
    const ssize_t cnt = libusb_get_device_list(context, &list);
    if (cnt < 0) {
        throw VantrelError("libusb_get_device_list() failed! \n");
    }
    for (ssize_t deviceIndex = 0; deviceIndex < cnt; deviceIndex++) {
        libusb_device* currentDevice = list[deviceIndex];
        libusb_device_descriptor deviceDescriptor{};
        const int rc = libusb_get_device_descriptor(currentDevice, &deviceDescriptor);
        if (rc != 0) {
            continue;  // an unreadable device cannot be one of ours
        }
        if (const UsbId* row = findUsbId(usbIds, deviceDescriptor.idVendor, deviceDescriptor.idProduct)) {
            supported_boards.emplace_back(currentDevice, row->pid, row->vid, row->description);
            libusb_ref_device(currentDevice);
        }
    }
    // The list's own references go; the devices found live on through the ones taken above.
    libusb_free_device_list(list, 1);
}

Libusb::Device Libusb::openDevice(const UsbId* usbIds) {
    findUsbDevices(usbIds);
    if (supported_boards.empty()) {
        throw VantrelError("No devices found");
    }
    if (supported_boards.size() > 1) {
        throw VantrelError("Too many devices found");
    }
    Device device = std::make_shared<Device_Internal>(supported_boards.front());
    // The open handle keeps its device alive by itself.
    releaseUsbDevices();
    return device;
}

Libusb::Device_Internal::Device_Internal(LibUsbDevice device)
    : vid(device.vid), pid(device.pid), description(device.description) {
    int rc = libusb_open(device.device, &libusbDeviceHandle);
    if (rc != 0) {
        VantrelError error("libusb_open() failed, rc = (%d):%s\n", rc, libusb_error_name(rc));
        if (rc == LIBUSB_ERROR_ACCESS) {
            error.setAdvice(accessAdvice(device.device));
        }
        throw error;
    }

    int configuration = 0;
    rc = libusb_get_configuration(libusbDeviceHandle, &configuration);
    if (rc != 0) {
        libusb_close(libusbDeviceHandle);
        throw VantrelError("libusb_get_configuration() failed, rc = (%d):%s\n", rc, libusb_error_name(rc));
    }
    if (configuration != 1) {
        rc = libusb_set_configuration(libusbDeviceHandle, 1);
        if (rc != 0) {
            libusb_close(libusbDeviceHandle);
            throw VantrelError("libusb_set_configuration(1) failed, rc = (%d):%s\n", rc,
                               libusb_error_name(rc));
        }
    }

    // A kernel driver bound to the board (Linux's usbtest binds the Cypress ids) would make the
    // claim fail with BUSY. Platforms without detach support answer NOT_SUPPORTED, which is fine.
    libusb_set_auto_detach_kernel_driver(libusbDeviceHandle, 1);
    rc = libusb_claim_interface(libusbDeviceHandle, 0);
    if (rc != 0) {
        libusb_close(libusbDeviceHandle);
        throw VantrelError("libusb_claim_interface(0) failed, rc = (%d):%s\n", rc, libusb_error_name(rc));
    }
}

Libusb::Device_Internal::~Device_Internal() {
    libusb_close(libusbDeviceHandle);
    libusbDeviceHandle = nullptr;
}

void Libusb::Device_Internal::controlTransfer(uint8_t request_type, uint8_t bRequest, uint16_t wValue,
                                              uint16_t wIndex, std::span<uint8_t> data) {
    // A data stage is at most one endpoint-0 block; a longer one is a fault of the caller.
    if (data.size() > UINT16_MAX) {
        throw VantrelError("Control transfer of %zu bytes is too long", data.size());
    }
    const auto wLength = static_cast<uint16_t>(data.size());
    if (libusbDeviceHandle == nullptr) {
        throw VantrelError("No device open!!");
    }
    const int rc = libusb_control_transfer(libusbDeviceHandle, request_type, bRequest, wValue, wIndex,
                                           data.data(), wLength, timeoutValue);
    if (rc < 0) {
        const VantrelError error("libusb_control_transfer() failed, send failed (USB error = %d)\n", rc);
        if (rc == LIBUSB_ERROR_PIPE) throw StalledTransfer(error);
        throw error;
    }
    if (rc != wLength) {
        throw VantrelError("libusb_control_transfer() failed, only %d bytes transferred)\n", rc);
    }
}

void Libusb::Device_Internal::settle(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}
