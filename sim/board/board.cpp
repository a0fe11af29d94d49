#include "board/board.h"

#include <algorithm>
#include <cstdio>

#include "board/eeprom_file.h"
#include "board/transfer_log.h"

namespace fx2sim {

namespace {

constexpr std::uint8_t REQUEST_TYPE_MASK = 0x60;
constexpr std::uint8_t VENDOR_REQUEST = 0x40;
constexpr std::uint8_t GET_DESCRIPTOR = 0x06;
constexpr std::uint8_t STANDARD_IN = 0x80;
constexpr std::uint16_t DEVICE_DESCRIPTOR = 0x0100;
constexpr std::uint16_t CONFIGURATION_DESCRIPTOR = 0x0200;
constexpr std::uint16_t DEVICE_DESCRIPTOR_LENGTH = 18;
constexpr std::uint16_t CONFIGURATION_HEAD_LENGTH = 9;
// The FX2's silicon revision, the default device's bcdDevice.
constexpr std::uint16_t CHIP_RELEASE = 0xA001;

const char* resultName(TransferResult result) {
    switch (result) {
        case TransferResult::Ok:
            return "OK";
        case TransferResult::Stall:
            return "a stall";
        case TransferResult::Timeout:
            return "no answer";
        case TransferResult::Short:
            return "a short answer";
        case TransferResult::Unplugged:
            break;
    }
    return "an unplug";
}

}  // namespace

Board::Circuit::Circuit(Board& board)
    : serial_eeprom(board.eeprom_, board.config_.eeprom_writes_ignored,
                    milliseconds(board.config_.write_cycle_ms), board.config_.address_pins),
      chip(ChipSetup{board.config_.runs_firmware, board.config_.corrupted_readback_address,
                     board.services_.trace, board.services_.board_number,
                     [&board](const std::string& text) { board.reportFault(text); },
                     board.config_.skip_counted_waits},
           i2c_bus) {
    const bool eeprom = board.config_.eeprom_present;
    if (eeprom && board.config_.eeprom_at_boot) i2c_bus.attach(serial_eeprom);
    // Power comes on: the boot loader looks for its EEPROM, as after every plug-in.
    chip.runBootLoader();
    if (eeprom && !board.config_.eeprom_at_boot) i2c_bus.attach(serial_eeprom);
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

std::optional<TransferResult> Board::failureOfNextTransfer() const {
    std::lock_guard lock(mutex_);
    if (config_.failure && config_.failure->transfer_number == transfers_seen_ + 1)
        return config_.failure->result;
    return std::nullopt;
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

Enumeration Board::enumerate() {
    std::lock_guard lock(mutex_);
    Fx2Chip& chip = circuit_->chip;
    const BootResult& boot = chip.bootResult();
    Enumeration found;
    if (boot.load == BootResult::Load::C2 && !boot.load_ended) {
        found.absence = "its boot loader found no last record in the EEPROM's C2 image and never connects";
        return found;
    }
    if (!chip.usbConnected()) {
        found.absence =
            boot.load == BootResult::Load::C2
                ? "the EEPROM's configuration byte keeps it disconnected and its C2 firmware did "
                  "not connect within its first 100 ms"
                : "the EEPROM's configuration byte keeps it disconnected, and a C0 record brings no "
                  "firmware to connect it";
        return found;
    }
    if (!chip.renumerated()) {
        found.present = true;
        const bool c0 = boot.load == BootResult::Load::C0;
        found.vid = c0 ? boot.vid : config_.vid;
        found.pid = c0 ? boot.pid : config_.pid;
        found.release = c0 ? boot.did : CHIP_RELEASE;
        return found;
    }
    // RENUM: the firmware answers GET_DESCRIPTOR, as the host asks it at enumeration.
    const auto ask = [&](std::uint16_t value, std::uint16_t length,
                         const char* what) -> std::vector<std::uint8_t> {
        const SetupPacket setup{STANDARD_IN, GET_DESCRIPTOR, value, 0, length};
        const TransferOutcome outcome = chip.controlTransfer(setup, {});
        found.log_lines.push_back(formatTransferLine(services_.board_number, setup, outcome));
        if (outcome.result != TransferResult::Ok) {
            found.absence = std::string("its C2 firmware answered GET_DESCRIPTOR (") + what + ") with " +
                            resultName(outcome.result);
            return {};
        }
        return outcome.data;
    };
    const std::vector<std::uint8_t> device = ask(DEVICE_DESCRIPTOR, DEVICE_DESCRIPTOR_LENGTH, "device");
    if (device.empty()) return found;
    if (device[0] != DEVICE_DESCRIPTOR_LENGTH || device[1] != DEVICE_DESCRIPTOR >> 8) {
        found.absence = "its C2 firmware's device descriptor is not one";
        return found;
    }
    const std::vector<std::uint8_t> head =
        ask(CONFIGURATION_DESCRIPTOR, CONFIGURATION_HEAD_LENGTH, "configuration");
    if (head.empty()) return found;
    const auto total = static_cast<std::uint16_t>(head[2] | head[3] << 8);
    if (head[1] != CONFIGURATION_DESCRIPTOR >> 8 || total < CONFIGURATION_HEAD_LENGTH) {
        found.absence = "its C2 firmware's configuration descriptor is not one";
        return found;
    }
    const std::vector<std::uint8_t> configuration = ask(CONFIGURATION_DESCRIPTOR, total, "configuration");
    if (configuration.empty()) return found;
    found.present = true;
    found.vid = static_cast<std::uint16_t>(device[8] | device[9] << 8);
    found.pid = static_cast<std::uint16_t>(device[10] | device[11] << 8);
    found.release = static_cast<std::uint16_t>(device[12] | device[13] << 8);
    found.firmware_descriptors = device;
    found.firmware_descriptors.insert(found.firmware_descriptors.end(), configuration.begin(),
                                      configuration.end());
    return found;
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
