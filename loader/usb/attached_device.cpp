#include "usb/attached_device.h"

#include <algorithm>
#include <cstdio>

#include "error/vantrel_error.h"
#include "usb/libusb_device.h"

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

}  // namespace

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

std::vector<AttachedDevice> Libusb::attachedDevices() {
    libusb_device** list = nullptr;
    const ssize_t cnt = libusb_get_device_list(context, &list);
    if (cnt < 0) {
        throw VantrelError("libusb_get_device_list() failed! \n");
    }
    std::vector<AttachedDevice> devices;
    for (ssize_t i = 0; i < cnt; i++) {
        libusb_device* device = list[i];
        libusb_device_descriptor descriptor{};
        std::vector<uint8_t> ports = portNumbers(device);
        if (ports.empty() || libusb_get_device_descriptor(device, &descriptor) != 0) {
            continue;
        }
        const uint8_t bus = libusb_get_bus_number(device);
        devices.push_back({std::shared_ptr<libusb_device>(libusb_ref_device(device), libusb_unref_device),
                           bus, libusb_get_device_address(device), portPath(bus, ports), ports,
                           descriptor.idVendor, descriptor.idProduct, descriptor.bDeviceClass});
    }
    libusb_free_device_list(list, 1);
    // In the order of their places, whatever order the system found them in.
    std::sort(devices.begin(), devices.end(), [](const AttachedDevice& a, const AttachedDevice& b) {
        return std::pair(a.bus, a.port_numbers) < std::pair(b.bus, b.port_numbers);
    });
    return devices;
}

Libusb::Device Libusb::openDevice(const AttachedDevice& device, const char* description) {
    return std::make_shared<Device_Internal>(
        LibUsbDevice(device.device.get(), device.pid, device.vid, description));
}
