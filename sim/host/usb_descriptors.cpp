#include "host/usb_descriptors.h"

namespace fx2sim {

namespace {

void appendLittleEndian16(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

constexpr std::uint8_t DEVICE_DESCRIPTOR = 1;
constexpr std::uint8_t CONFIGURATION_DESCRIPTOR = 2;
constexpr std::uint8_t INTERFACE_DESCRIPTOR = 4;
constexpr std::uint8_t ENDPOINT_DESCRIPTOR = 5;
constexpr std::uint8_t VENDOR_SPECIFIC_CLASS = 0xFF;
constexpr std::uint8_t HUB_CLASS = 0x09;
constexpr std::uint8_t BULK = 0x02;
constexpr std::uint8_t INTERRUPT = 0x03;
constexpr std::uint16_t HIGH_SPEED_BULK_PACKET = 512;

void appendEndpoint(std::vector<std::uint8_t>& bytes, std::uint8_t address, std::uint8_t type,
                    std::uint16_t packet_size, std::uint8_t interval) {
    bytes.insert(bytes.end(), {7, ENDPOINT_DESCRIPTOR, address, type});
    appendLittleEndian16(bytes, packet_size);
    bytes.push_back(interval);
}

struct DeviceIdentity {
    std::uint8_t device_class;
    std::uint8_t device_subclass;
    std::uint8_t device_protocol;
    std::uint16_t vid;
    std::uint16_t pid;
    std::uint16_t release;
};

// The device descriptor and the head of its one configuration, whose interface and endpoint
// descriptors (`tail_length` bytes) the caller appends.
std::vector<std::uint8_t> descriptorsHead(const DeviceIdentity& device, std::uint16_t tail_length,
                                          std::uint8_t attributes) {
    const auto total_length = static_cast<std::uint16_t>(9 + tail_length);
    std::vector<std::uint8_t> bytes;
    // One allocation up front; it also keeps g++ -O3 from a false -Wstringop-overflow alarm on
    // the growing inserts.
    bytes.reserve(18 + total_length);
    bytes.insert(bytes.end(), {18, DEVICE_DESCRIPTOR});
    appendLittleEndian16(bytes, 0x0200);  // USB 2.0
    bytes.insert(bytes.end(), {device.device_class, device.device_subclass, device.device_protocol, 64});
    appendLittleEndian16(bytes, device.vid);
    appendLittleEndian16(bytes, device.pid);
    appendLittleEndian16(bytes, device.release);
    bytes.insert(bytes.end(), {0, 0, 0, 1});  // no strings, one configuration

    bytes.insert(bytes.end(), {9, CONFIGURATION_DESCRIPTOR});
    appendLittleEndian16(bytes, total_length);
    bytes.insert(bytes.end(), {1, 1, 0, attributes, 50});  // one interface, value 1, 100 mA
    return bytes;
}

}  // namespace

std::vector<std::uint8_t> boardDescriptors(std::uint16_t vid, std::uint16_t pid, std::uint16_t release) {
    // Bus powered.
    std::vector<std::uint8_t> bytes = descriptorsHead(
        {VENDOR_SPECIFIC_CLASS, VENDOR_SPECIFIC_CLASS, VENDOR_SPECIFIC_CLASS, vid, pid, release}, 9 + 2 * 7,
        0x80);
    bytes.insert(bytes.end(), {9, INTERFACE_DESCRIPTOR, 0, 0, 2, VENDOR_SPECIFIC_CLASS, VENDOR_SPECIFIC_CLASS,
                               VENDOR_SPECIFIC_CLASS, 0});
    appendEndpoint(bytes, 0x02, BULK, HIGH_SPEED_BULK_PACKET, 0);
    appendEndpoint(bytes, 0x86, BULK, HIGH_SPEED_BULK_PACKET, 0);
    return bytes;
}

std::vector<std::uint8_t> hubDescriptors() {
    // Self powered.
    std::vector<std::uint8_t> bytes =
        descriptorsHead({HUB_CLASS, 0, 1, HUB_VID, HUB_PID, 0x6060}, 9 + 7, 0xE0);
    bytes.insert(bytes.end(), {9, INTERFACE_DESCRIPTOR, 0, 0, 1, HUB_CLASS, 0, 0, 0});
    // The status change endpoint, polled every 2^(12-1) microframes.
    appendEndpoint(bytes, 0x81, INTERRUPT, 1, 12);
    return bytes;
}

}  // namespace fx2sim
