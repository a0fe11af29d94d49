#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>

#include "board/board_config.h"
#include "board/standin_firmware.h"
#include "fx2/control_transfer.h"
#include "fx2/fx2_chip.h"
#include "fx2/instruction_trace.h"
#include "i2c/eeprom_contents.h"
#include "i2c/i2c_bus.h"
#include "i2c/serial_eeprom.h"

namespace fx2sim {

struct BoardServices {
    int board_number = 1;
    InstructionTrace* trace = nullptr;
    // Receives one line when the board's CPU stops on a fault; standard error when empty.
    std::function<void(const std::string&)> report;
};

// One simulated board: the FX2, its EEPROM on the I2C bus, the firmware model that stands in
// for the CPU when the board does not run the firmware, and the faults the board was told to
// show. Safe to call from any thread: the thread serving its USB requests, one unplugging it,
// one saving the EEPROM.
class Board {
public:
    // Throws std::runtime_error when the EEPROM file cannot be loaded.
    explicit Board(const BoardConfig& config, BoardServices services = {});
    Board(const Board&) = delete;
    Board& operator=(const Board&) = delete;

    const BoardConfig& config() const { return config_; }

    // `out_data` is the data stage the host sends (ignored for IN requests).
    TransferOutcome controlTransfer(const SetupPacket& setup, std::span<const std::uint8_t> out_data);

    // The failure injected into the next control transfer, if any: a host side that must take
    // or refuse a data stage before the board has the request can learn from it what to do.
    std::optional<TransferResult> failureOfNextTransfer() const;

    // The board's simulated time since it was last powered up.
    SimTime now() const;

    // What unplugging and plugging the board in again does: the chip starts as at power-up
    // (RAM cleared, the boot EEPROM's firmware running, the clock at 0) and the part drops what
    // it was doing; the EEPROM keeps its contents and the faults keep counting transfers.
    void powerCycle();

    // Writes the EEPROM back to its file, if the board has one.
    void saveEeprom() const;
    // The EEPROM's bytes as they are now.
    std::vector<std::uint8_t> eepromBytes() const;

private:
    TransferOutcome standinTransfer(const SetupPacket& setup, std::span<const std::uint8_t> out_data,
                                    std::size_t moved);
    bool dispatchToStandin(const SetupPacket& setup, std::span<std::uint8_t> data);
    void reportFault(const std::string& text) const;

    // Whatever loses its state when the power goes.
    struct Circuit {
        explicit Circuit(Board& board);
        SerialEeprom serial_eeprom;
        I2cBus i2c_bus;
        Fx2Chip chip;
    };

    const BoardConfig config_;
    const BoardServices services_;
    mutable std::mutex mutex_;
    EepromContents eeprom_;
    StandinFirmware firmware_;
    std::unique_ptr<Circuit> circuit_;
    unsigned transfers_seen_ = 0;
};

}  // namespace fx2sim
