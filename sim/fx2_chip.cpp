#include "fx2_chip.h"

#include <algorithm>

namespace fx2sim {

Fx2Chip::Fx2Chip(std::optional<std::uint16_t> corrupted_readback_address)
    : corrupted_readback_address_(corrupted_readback_address) {}

bool Fx2Chip::handleFirmwareLoad(const SetupPacket& setup, std::span<std::uint8_t> data) {
    const std::uint32_t first = setup.value;
    if (first == CPUCS_ADDRESS && data.size() <= 1) {
        if (data.empty()) return true;
        if (setup.isDeviceToHost()) {
            data[0] = cpucs_;
        } else {
            writeCpucs(data[0]);
        }
        return true;
    }
    if (first + data.size() > RAM_SIZE) return false;

    if (setup.isDeviceToHost()) {
        std::copy_n(ram_.begin() + first, data.size(), data.begin());
        if (corrupted_readback_address_ && *corrupted_readback_address_ >= first &&
            *corrupted_readback_address_ < first + data.size()) {
            data[*corrupted_readback_address_ - first] ^= 0xFF;
        }
    } else {
        std::copy(data.begin(), data.end(), ram_.begin() + first);
        if (inReset() && !data.empty()) ram_loaded_in_reset_ = true;
    }
    return true;
}

void Fx2Chip::writeCpucs(std::uint8_t value) {
    const bool was_in_reset = inReset();
    cpucs_ = value;
    if (inReset()) {
        firmware_started_ = false;
    } else if (was_in_reset) {
        firmware_started_ = ram_loaded_in_reset_;
    }
}

}  // namespace fx2sim
