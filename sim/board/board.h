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

// How a board shows itself to the host when it is plugged in, after its boot loader ran.
struct Enumeration {
    // On the bus with a device descriptor; otherwise `absence` says why not.
    bool present = false;
    std::string absence;
    // The chip's default device: these ids and release.
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::uint16_t release = 0;
    // With RENUM set, the firmware's own descriptors (device, then the configuration with all it
    // holds), and vid and pid as its device descriptor gives them.
    std::vector<std::uint8_t> firmware_descriptors;
    // The control transfers the host made to read them, as the log shows them.
    std::vector<std::string> log_lines;
};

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

    // What the host finds on the bus: the chip's default device with the ids its boot loader
    // gave it (a C0 record's, or the board's own without one), the descriptors that a C2
    // firmware gives, or nothing when the chip stays disconnected or its firmware does not answer.
    // The host's requests for descriptors are not counted as transfers for --fail-at.
    Enumeration enumerate();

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
