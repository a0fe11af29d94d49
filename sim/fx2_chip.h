#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "control_transfer.h"

namespace fx2sim {

// The part of the EZ-USB FX2 that answers without firmware: request 0xA0 on internal RAM and
// on CPUCS, whose bit 0 holds the 8051 in reset.
class Fx2Chip {
public:
    static constexpr std::uint8_t FIRMWARE_LOAD_REQUEST = 0xA0;
    static constexpr std::uint16_t RAM_SIZE = 0x4000;
    static constexpr std::uint16_t CPUCS_ADDRESS = 0xE600;

    // ADDR: a RAM address whose read-back is corrupted (every bit inverted).
    explicit Fx2Chip(std::optional<std::uint16_t> corrupted_readback_address = std::nullopt);

    // Serves one 0xA0 request; `data` is the data stage that moves (written for IN).
    // Returns false when the chip stalls it.
    bool handleFirmwareLoad(const SetupPacket& setup, std::span<std::uint8_t> data);

    // True once the CPU was started after RAM had been written while it was held in reset:
    // only then does our firmware run and answer its requests.
    bool firmwareRunning() const { return !inReset() && firmware_started_; }

private:
    bool inReset() const { return (cpucs_ & 0x01) != 0; }
    void writeCpucs(std::uint8_t value);

    std::array<std::uint8_t, RAM_SIZE> ram_{};
    // At power-up the CPU runs whatever the boot EEPROM gave it, none of ours.
    std::uint8_t cpucs_ = 0x00;
    bool ram_loaded_in_reset_ = false;
    bool firmware_started_ = false;
    std::optional<std::uint16_t> corrupted_readback_address_;
};

}  // namespace fx2sim
