#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "fx2/control_transfer.h"
#include "i2c/eeprom_parts.h"

namespace fx2sim {

// The Nth control transfer to a board (1-based) ends with `result` instead of its answer;
// Unplugged pulls the board out. Transfers are counted over the board's life, across replugs.
struct InjectedFailure {
    unsigned transfer_number = 0;
    TransferResult result = TransferResult::Stall;
};

struct BoardConfig {
    std::uint16_t vid = 0x04B4;
    std::uint16_t pid = 0x8613;
    const EepromPart* eeprom_part = &defaultEepromPart();
    std::optional<std::filesystem::path> eeprom_file;
    // The bConfigurationValue reported before anyone sets one; 0 is unconfigured.
    int configuration = 1;
    // Opening the device node fails with this errno: EACCES (no access to it) or ENXIO (no device
    // behind it).
    std::optional<int> open_errno;
    // The sysfs bConfigurationValue is missing, as once the board has gone.
    bool configuration_attribute_missing = false;
    std::optional<int> set_configuration_errno;
    std::optional<int> claim_errno;
    std::optional<InjectedFailure> failure;
    std::optional<std::uint16_t> corrupted_readback_address;
    // A write-protected part: writes are acknowledged but not stored.
    bool eeprom_writes_ignored = false;
    // False: no EEPROM on the I2C bus at all.
    bool eeprom_present = true;
    // False: the EEPROM is off the bus while the boot loader looks for it at each power-up and on
    // it afterwards, as when its jumper is open at plug-in and closed again: the board boots as
    // the bare chip whatever the EEPROM holds, and the EEPROM can then be read and programmed.
    bool eeprom_at_boot = true;
    // How a small part answers the address bits of the control byte; by default as the common
    // Microchip B parts, which ignore their address pins.
    AddressPins address_pins = AddressPins::Ignored;
    // How long the part takes to store a page, not answering meanwhile.
    unsigned write_cycle_ms = 5;
    // True: the emulated CPU runs the firmware loaded into RAM; false: our C++ firmware model
    // answers in its place.
    bool runs_firmware = true;
    // False: the firmware's counted waits run round by round instead of being skipped to their
    // end or the next I2C event; the tests compare the two.
    bool skip_counted_waits = true;
    // The port it is plugged into, as sysfs names the device: "1-2", or "1-4.2" behind a hub.
    std::string port;
    // False: the board is plugged in only later, after `arrive_after_ms` or when told to.
    bool plugged_at_start = true;
    // Milliseconds of wall time after the command started.
    std::optional<unsigned> arrive_after_ms;
};

}  // namespace fx2sim
