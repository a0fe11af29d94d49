#include "board/board.h"

#include <algorithm>
#include <cstdio>

#include "board/eeprom_file.h"

namespace fx2sim {

namespace {

constexpr std::uint8_t REQUEST_TYPE_MASK = 0x60;
constexpr std::uint8_t VENDOR_REQUEST = 0x40;

}  // namespace

Board::Circuit::Circuit(Board& board)
    : serial_eeprom(board.eeprom_, board.config_.eeprom_writes_ignored,
                    milliseconds(board.config_.write_cycle_ms), board.config_.address_pins),
      chip(ChipSetup{board.config_.runs_firmware, board.config_.corrupted_readback_address,
                     board.services_.trace, board.services_.board_number,
                     [&board](const std::string& text) { board.reportFault(text); },
                     board.config_.skip_counted_waits},
           i2c_bus) {
    if (board.config_.eeprom_present) i2c_bus.attach(serial_eeprom);
    // Power comes on: the boot loader looks for its EEPROM, as after every plug-in.
    chip.runBootLoader();
}

Board::Board(const BoardConfig& config, BoardServices services)
    : config_(config),
      services_(std::move(services)),
      eeprom_(*config.eeprom_part),
      firmware_(eeprom_, config.eeprom_writes_ignored, config.eeprom_present) {
    // The boot loader reads what the file holds.
    if (config_.eeprom_file) loadEepromFile(eeprom_, *config_.eeprom_file);
    circuit_ = std::make_unique<Circuit>(*this);
}

void Board::powerCycle() {
    std::lock_guard lock(mutex_);
    circuit_ = std::make_unique<Circuit>(*this);
}

TransferOutcome Board::controlTransfer(const SetupPacket& setup, std::span<const std::uint8_t> out_data) {
    std::lock_guard lock(mutex_);
    ++transfers_seen_;
    TransferResult injected = TransferResult::Ok;
    if (config_.failure && config_.failure->transfer_number == transfers_seen_)
        injected = config_.failure->result;
    if (injected == TransferResult::Timeout || injected == TransferResult::Stall ||
        injected == TransferResult::Unplugged) {
        return {injected, {}, circuit_->chip.now()};
    }

    std::size_t moved = setup.length;
    if (injected == TransferResult::Short && moved > 0) --moved;
    TransferOutcome outcome;
    if (config_.runs_firmware) {
        const auto sent = setup.isDeviceToHost() ? std::span<const std::uint8_t>()
                                                 : out_data.first(std::min(moved, out_data.size()));
        outcome = circuit_->chip.controlTransfer(setup, sent);
    } else {
        outcome = standinTransfer(setup, out_data, moved);
    }
    if (injected == TransferResult::Short && outcome.result == TransferResult::Ok) {
        outcome.result = TransferResult::Short;
        if (outcome.data.size() > moved) outcome.data.resize(moved);
    }
    return outcome;
}

TransferOutcome Board::standinTransfer(const SetupPacket& setup, std::span<const std::uint8_t> out_data,
                                       std::size_t moved) {
    std::vector<std::uint8_t> data(moved);
    if (!setup.isDeviceToHost()) {
        std::copy_n(out_data.begin(), std::min(moved, out_data.size()), data.begin());
    }
    if (!dispatchToStandin(setup, data)) return {TransferResult::Stall, {}, circuit_->chip.now()};
    return {TransferResult::Ok, std::move(data), circuit_->chip.now()};
}

bool Board::dispatchToStandin(const SetupPacket& setup, std::span<std::uint8_t> data) {
    if ((setup.request_type & REQUEST_TYPE_MASK) != VENDOR_REQUEST) return false;
    if (setup.request == Fx2Chip::FIRMWARE_LOAD_REQUEST)
        return circuit_->chip.handleFirmwareLoad(setup, data);
    if (StandinFirmware::servesRequest(setup.request) && circuit_->chip.firmwareRunning()) {
        return firmware_.handleEepromRequest(setup, data);
    }
    return false;
}

SimTime Board::now() const {
    std::lock_guard lock(mutex_);
    return circuit_->chip.now();
}

void Board::reportFault(const std::string& text) const {
    char board[48];
    std::snprintf(board, sizeof board, "board %d (%04X:%04X): ", services_.board_number, config_.vid,
                  config_.pid);
    if (services_.report) {
        services_.report(board + text);
    } else {
        std::fprintf(stderr, "fx2sim: %s%s\n", board, text.c_str());
    }
}

void Board::saveEeprom() const {
    std::lock_guard lock(mutex_);
    if (config_.eeprom_file) saveEepromFile(eeprom_, *config_.eeprom_file);
}

std::vector<std::uint8_t> Board::eepromBytes() const {
    std::lock_guard lock(mutex_);
    return eeprom_.contents();
}

}  // namespace fx2sim
