#pragma once

#include <cstdint>
#include <mutex>
#include <span>

#include "board_config.h"
#include "control_transfer.h"
#include "eeprom_model.h"
#include "fx2_chip.h"
#include "standin_firmware.h"

namespace fx2sim {

// One simulated board: the FX2, our firmware once it runs, its EEPROM, and the faults the
// board was told to show. Safe to call from the thread serving the USB requests while
// another thread saves the EEPROM.
class Board {
public:
    // Throws std::runtime_error when the EEPROM file cannot be loaded.
    explicit Board(const BoardConfig& config);
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    const BoardConfig& config() const { return config_; }

    // `out_data` is the data stage the host sends (ignored for IN requests).
    TransferOutcome controlTransfer(const SetupPacket& setup, std::span<const std::uint8_t> out_data);

    // Writes the EEPROM back to its file, if the board has one.
    void saveEeprom() const;

private:
    bool dispatch(const SetupPacket& setup, std::span<std::uint8_t> data);

    const BoardConfig config_;
    mutable std::mutex mutex_;
    EepromModel eeprom_;
    Fx2Chip chip_;
    StandinFirmware firmware_;
    unsigned transfers_seen_ = 0;
};

}  // namespace fx2sim
