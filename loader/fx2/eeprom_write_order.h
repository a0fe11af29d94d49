#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

// The writes that turn an EEPROM's contents into a new image, in an order that cannot leave a
// half-written boot record: only the 64-byte blocks that differ are written, and when the old
// contents hold a boot record (first byte 0xC0 or 0xC2) that the change reaches, byte 0 is made
// unbootable (0xFF) first and written last, after every other changed byte. A run stopped at any
// transfer, or a power cut at any page of one, then leaves the old boot record whole or none at
// all, and the chip boots as its bare self (04B4:8613), which vantrel can always reach.
struct EepromWrite {
    uint16_t address;
    std::vector<uint8_t> bytes;
    // The write that finishes one of the blocks that differ (one progress mark each).
    bool completes_block;
};

std::vector<EepromWrite> orderEepromWrites(std::span<const uint8_t> old_contents,
                                           std::span<const uint8_t> new_contents);
