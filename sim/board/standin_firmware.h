#pragma once

#include <cstdint>
#include <span>

#include "fx2/control_transfer.h"
#include "i2c/eeprom_contents.h"
#include "i2c/eeprom_parts.h"

namespace fx2sim {

// What our EEPROM access firmware does once it runs: requests 0xA2 and 0xA9 read the
// EEPROM from byte address wValue on (IN) or store the data stage there (OUT). The board's
// EEPROM is wired for one address width only; a request of the other width talks past the
// chip, so it reads back 0xCD bytes and stores nothing. Without any EEPROM a read gives 0xCD
// bytes as well and a write stalls, as nothing acknowledges it.
class StandinFirmware {
public:
    static constexpr std::uint8_t UNANSWERED_READ_BYTE = 0xCD;

    StandinFirmware(EepromContents& eeprom, bool writes_ignored, bool eeprom_present);

    static bool servesRequest(std::uint8_t request) {
        return request == SMALL_PART_REQUEST || request == LARGE_PART_REQUEST;
    }

    // `data` is the data stage that moves (written for IN). Returns false to stall.
    bool handleEepromRequest(const SetupPacket& setup, std::span<std::uint8_t> data);

private:
    EepromContents& eeprom_;
    // Models a write-protected or dead part: writes are acknowledged but never land.
    bool writes_ignored_;
    bool eeprom_present_;
};

}  // namespace fx2sim
