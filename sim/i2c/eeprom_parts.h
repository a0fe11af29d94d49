#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace fx2sim {

constexpr std::uint8_t SMALL_PART_REQUEST = 0xA2;
constexpr std::uint8_t LARGE_PART_REQUEST = 0xA9;

struct EepromPart {
    std::string_view name;
    std::size_t size;
    // The vendor request the firmware serves for this part: 0xA2 addresses with one byte
    // (the small parts), 0xA9 with two.
    std::uint8_t request;
    // Bytes of the page buffer that one write fills; the address wraps inside it.
    std::size_t page_size;

    bool hasTwoByteAddress() const { return request == LARGE_PART_REQUEST; }
};

// How a part with a one-byte word address answers the address bits 0-2 of the control byte.
enum class AddressPins {
    // Not connected, as on Microchip's 24LC01B/02B/04B: the part answers 1010xxx and every
    // address aliases its array (the 24LC04B takes bit 0 as its block bit).
    Ignored,
    // Decoded and strapped low, as FX2 boards strap the boot EEPROM: the part answers 0x50 alone
    // (a 512-byte part 0x50 and 0x51, bit 0 being its block bit).
    Decoded,
};

// Every part of the table, in its order.
std::span<const EepromPart> eepromParts();
// Returns nullptr for a name that is not in the table.
const EepromPart* findEepromPart(std::string_view name);
const EepromPart& defaultEepromPart();

}  // namespace fx2sim
