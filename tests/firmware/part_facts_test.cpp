// Our firmware's facts about the EEPROM parts against the simulated board's part table, which
// models the parts as their data sheets give them: a page size or an address that disagrees
// shows here, before a board runs into it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "eeprom_parts.h"
#include "i2c/eeprom_parts.h"
#include "i2c/serial_eeprom.h"

namespace {

TEST(FirmwarePartFacts, AgreeWithTheSimulatedParts) {
    EXPECT_EQ(REQUEST_SMALL_EEPROM, fx2sim::SMALL_PART_REQUEST);
    EXPECT_EQ(REQUEST_LARGE_EEPROM, fx2sim::LARGE_PART_REQUEST);
    EXPECT_EQ(SMALL_DEVICE, fx2sim::SerialEeprom::ONE_BYTE_ADDRESS_BASE);
    EXPECT_EQ(LARGE_DEVICE, fx2sim::SerialEeprom::TWO_BYTE_ADDRESS_BASE);

    size_t largest_small = 0;
    for (const fx2sim::EepromPart& part : fx2sim::eepromParts()) {
        SCOPED_TRACE(part.name);
        // A page write of the firmware must end inside one page of the part.
        const unsigned firmware_page = part.hasTwoByteAddress() ? LARGE_PAGE_SIZE : SMALL_PAGE_SIZE;
        EXPECT_EQ(part.page_size % firmware_page, 0u) << "firmware page " << firmware_page;
        if (!part.hasTwoByteAddress()) {
            largest_small = std::max(largest_small, part.size);
            EXPECT_LE(part.size, SMALL_EEPROM_ADDRESS_SPAN);
        }
    }
    // Every small part is served, and nothing past the largest one.
    EXPECT_EQ(largest_small, LARGEST_SMALL_PART);
    // The smallest page of each kind: a larger one would cross a page of the smallest part.
    size_t smallest_small_page = SIZE_MAX, smallest_large_page = SIZE_MAX;
    for (const fx2sim::EepromPart& part : fx2sim::eepromParts()) {
        size_t& smallest = part.hasTwoByteAddress() ? smallest_large_page : smallest_small_page;
        smallest = std::min(smallest, part.page_size);
    }
    EXPECT_EQ(smallest_small_page, SMALL_PAGE_SIZE);
    EXPECT_EQ(smallest_large_page, LARGE_PAGE_SIZE);
}

}  // namespace
