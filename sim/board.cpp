#include "board.h"

#include <algorithm>

namespace fx2sim {

namespace {

constexpr std::uint8_t REQUEST_TYPE_MASK = 0x60;
constexpr std::uint8_t VENDOR_REQUEST = 0x40;

}  // namespace

Board::Board(const BoardConfig& config)
    : config_(config),
      eeprom_(*config.eeprom_part),
      chip_(config.corrupted_readback_address),
      firmware_(eeprom_, config.eeprom_writes_ignored) {
    if (config_.eeprom_file) eeprom_.load(*config_.eeprom_file);
}

TransferOutcome Board::controlTransfer(const SetupPacket& setup, std::span<const std::uint8_t> out_data) {
    std::lock_guard lock(mutex_);
    ++transfers_seen_;
    TransferResult injected = TransferResult::Ok;
    if (config_.failure && config_.failure->transfer_number == transfers_seen_)
        injected = config_.failure->result;
    if (injected == TransferResult::Timeout || injected == TransferResult::Stall) return {injected, {}};

    std::size_t moved = setup.length;
    if (injected == TransferResult::Short && moved > 0) --moved;
    std::vector<std::uint8_t> data(moved);
    if (!setup.isDeviceToHost()) {
        std::copy_n(out_data.begin(), std::min(moved, out_data.size()), data.begin());
    }
    if (!dispatch(setup, data)) return {TransferResult::Stall, {}};
    return {injected == TransferResult::Short ? TransferResult::Short : TransferResult::Ok, std::move(data)};
}

bool Board::dispatch(const SetupPacket& setup, std::span<std::uint8_t> data) {
    if ((setup.request_type & REQUEST_TYPE_MASK) != VENDOR_REQUEST) return false;
    if (setup.request == Fx2Chip::FIRMWARE_LOAD_REQUEST) return chip_.handleFirmwareLoad(setup, data);
    if (StandinFirmware::servesRequest(setup.request) && chip_.firmwareRunning()) {
        return firmware_.handleEepromRequest(setup, data);
    }
    return false;
}

void Board::saveEeprom() const {
    std::lock_guard lock(mutex_);
    if (config_.eeprom_file) eeprom_.save(*config_.eeprom_file);
}

}  // namespace fx2sim
