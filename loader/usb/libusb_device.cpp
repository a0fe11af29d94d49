#include "usb/libusb_device.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <thread>

#include "error/vantrel_error.h"
#include "usb/usb_errors.h"

namespace {

// Root hubs have no port of their own (none); every other device has one on its bus.
std::vector<uint8_t> portNumbers(libusb_device* device) {
    uint8_t ports[8];
    const int count = libusb_get_port_numbers(device, ports, sizeof ports);
    return count <= 0 ? std::vector<uint8_t>() : std::vector<uint8_t>(ports, ports + count);
}

std::string portPath(uint8_t bus, const std::vector<uint8_t>& ports) {
    std::string path = std::to_string(bus) + "-";
    // Appended piece by piece: g++ -O3 takes a temporary string's insert for an overlapping copy.
    for (size_t i = 0; i < ports.size(); i++) {
        if (i != 0) {
            path += '.';
        }
        path += std::to_string(ports[i]);
    }
    return path;
}

// A board opened through a libusb context of its own, which ends after it: with one context
// shared, the thread that handles libusb's events handles those of every board, and the others
// queue for it.
class BoardOnOwnContext : public ControlPipe {
public:
    explicit BoardOnOwnContext(const AttachedDevice& device)
        : board(context.open(sameDevice(device), false)) {}

    void controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                         std::span<uint8_t> data) override {
        board->controlTransfer(request_type, request, value, index, data);
    }
    void settle(std::chrono::milliseconds duration) override { board->settle(duration); }

private:
    Libusb context;
    std::unique_ptr<ControlPipe> board;

    // The device at the same port with the same address, as this context sees it.
    AttachedDevice sameDevice(const AttachedDevice& device) {
        for (AttachedDevice& seen : context.attachedDevices()) {
            if (seen.port_path == device.port_path && seen.address == device.address) {
                return seen;
            }
        }
        throw VantrelError(ErrorKind::NoBoard, "No device found at port %s", device.port_path.c_str());
    }
};

// Said after the error line of a transfer that the board's leaving ended, whatever code the host
// controller gave it.
constexpr const char* UNPLUGGED_LINE = "The board was unplugged during the transfer";

// How long a host may take to notice that a board left once a transfer failed on it.
constexpr std::chrono::milliseconds UNPLUG_NOTICE_TIME{1000};

}  // namespace

Libusb::Libusb() {
    const int rc = libusb_init(&context);
    if (rc != 0) {
        throw VantrelError(ErrorKind::Usb, "libusb_init() Failed, rc=%d, %s\n", rc, libusb_error_name(rc))
            .setUsbCode(rc);
    }
}

Libusb::~Libusb() {
    try {
        libusb_exit(context);
    } catch (const std::exception&) {
        // A destructor must not throw; nothing useful can be done about a failed tear-down.
    }
}

std::vector<AttachedDevice> Libusb::attachedDevices() {
    libusb_device** list = nullptr;
    const ssize_t cnt = libusb_get_device_list(context, &list);
    if (cnt < 0) {
        throw VantrelError(ErrorKind::Usb, "libusb_get_device_list() failed! \n")
            .setUsbCode(static_cast<int>(cnt));
    }
    std::vector<AttachedDevice> devices;
    for (ssize_t i = 0; i < cnt; i++) {
        libusb_device* device = list[i];
        libusb_device_descriptor descriptor{};
        std::vector<uint8_t> ports = portNumbers(device);
        // An unreadable device cannot be one of ours.
        if (ports.empty() || libusb_get_device_descriptor(device, &descriptor) != 0) {
            continue;
        }
        AttachedDevice attached{
            std::shared_ptr<libusb_device>(libusb_ref_device(device), libusb_unref_device),
            libusb_get_bus_number(device),
            libusb_get_device_address(device),
            "",
            ports,
            descriptor.idVendor,
            descriptor.idProduct,
            false};
        attached.port_path = portPath(attached.bus, ports);
        attached.may_open = mayOpenNode(attached.deviceNode());
        attached.device_class = descriptor.bDeviceClass;
        devices.push_back(std::move(attached));
    }
    // The list's own references go; the devices found live on through the ones taken above.
    libusb_free_device_list(list, 1);
    // In the order of their places, whatever order the system found them in.
    std::sort(devices.begin(), devices.end(), [](const AttachedDevice& a, const AttachedDevice& b) {
        return std::pair(a.bus, a.port_numbers) < std::pair(b.bus, b.port_numbers);
    });
    return devices;
}

std::unique_ptr<ControlPipe> Libusb::open(const AttachedDevice& device, bool own_context) {
    if (own_context) {
        return std::make_unique<BoardOnOwnContext>(device);
    }
    return std::make_unique<Device_Internal>(device);
}

Libusb::Device_Internal::Device_Internal(const AttachedDevice& device) {
    int rc = libusb_open(device.device.get(), &libusbDeviceHandle);
    if (rc != 0) {
        VantrelError error(ErrorKind::NoBoard, "libusb_open() failed, rc = (%d):%s\n", rc,
                           libusb_error_name(rc));
        error.setUsbCode(rc);
        // Lack of access is the usual trouble on a desktop: say which node it is and how to get access.
        if (rc == LIBUSB_ERROR_ACCESS) {
            error.setAdvice("Hint: no write access to " + device.deviceNode() + "; " + accessAdvice());
        }
        throw error;
    }

    int configuration = 0;
    rc = libusb_get_configuration(libusbDeviceHandle, &configuration);
    if (rc != 0) {
        libusb_close(libusbDeviceHandle);
        throw VantrelError(ErrorKind::NoBoard, "libusb_get_configuration() failed, rc = (%d):%s\n", rc,
                           libusb_error_name(rc))
            .setUsbCode(rc);
    }
    if (configuration != 1) {
        rc = libusb_set_configuration(libusbDeviceHandle, 1);
        if (rc != 0) {
            libusb_close(libusbDeviceHandle);
            throw VantrelError(ErrorKind::NoBoard, "libusb_set_configuration(1) failed, rc = (%d):%s\n", rc,
                               libusb_error_name(rc))
                .setUsbCode(rc);
        }
    }

    // A kernel driver bound to the board (Linux's usbtest binds the Cypress ids) would make the
    // claim fail with BUSY. Platforms without detach support answer NOT_SUPPORTED, which is fine.
    libusb_set_auto_detach_kernel_driver(libusbDeviceHandle, 1);
    rc = libusb_claim_interface(libusbDeviceHandle, 0);
    if (rc != 0) {
        libusb_close(libusbDeviceHandle);
        VantrelError error(ErrorKind::NoBoard, "libusb_claim_interface(0) failed, rc = (%d):%s\n", rc,
                           libusb_error_name(rc));
        error.setUsbCode(rc);
        // The kernel's driver is detached above, so the interface is another program's.
        if (rc == LIBUSB_ERROR_BUSY) {
            error.setAdvice(
                "Hint: another program has the board open (PulseView or another sigrok program, say); close "
                "it and try again");
        }
        throw error;
    }
}

Libusb::Device_Internal::~Device_Internal() {
    // Released rather than left to the close: with auto-detach on, the release is what gives the
    // board back to the kernel driver that the claim took it from. A board that is gone answers
    // NO_DEVICE, which changes nothing here.
    libusb_release_interface(libusbDeviceHandle, 0);
    libusb_close(libusbDeviceHandle);
    libusbDeviceHandle = nullptr;
}

void Libusb::Device_Internal::controlTransfer(uint8_t request_type, uint8_t bRequest, uint16_t wValue,
                                              uint16_t wIndex, std::span<uint8_t> data) {
    // libusb's wLength is 16 bits wide: a longer data stage is a fault of the caller.
    if (data.size() > UINT16_MAX) {
        throw VantrelError(ErrorKind::Usb, "Control transfer of %zu bytes is too long", data.size());
    }
    const auto wLength = static_cast<uint16_t>(data.size());
    if (libusbDeviceHandle == nullptr) {
        throw VantrelError(ErrorKind::Usb, "No device open!!");
    }
    const int rc = libusb_control_transfer(libusbDeviceHandle, request_type, bRequest, wValue, wIndex,
                                           data.data(), wLength, timeoutValue);
    if (rc < 0) {
        VantrelError error = controlTransferFailed(rc);
        if (isUnplugged(rc)) {
            error.addAdvice(UNPLUGGED_LINE);
        }
        throw error;
    }
    if (rc != wLength) {
        throw shortControlTransfer(rc);
    }
}

bool Libusb::Device_Internal::isUnplugged(int transfer_rc) const {
    if (transfer_rc == LIBUSB_ERROR_NO_DEVICE) return true;
    if (transfer_rc != LIBUSB_ERROR_IO && transfer_rc != LIBUSB_ERROR_OTHER) return false;
    // A host controller whose port loses the board mid-transfer may end the transfer with a
    // protocol error (IO: dummy_hcd gives EPROTO) before the hub's disconnect reaches usbfs; the
    // device leaves sysfs a moment later. Reading the configuration sends nothing to the board:
    // libusb takes it from sysfs, and answers NO_DEVICE once the device has gone.
    const auto give_up = std::chrono::steady_clock::now() + UNPLUG_NOTICE_TIME;
    while (true) {
        int configuration = 0;
        if (libusb_get_configuration(libusbDeviceHandle, &configuration) == LIBUSB_ERROR_NO_DEVICE)
            return true;
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void Libusb::Device_Internal::settle(std::chrono::milliseconds duration) {
    std::this_thread::sleep_for(duration);
}
