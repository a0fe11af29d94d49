#include "fx2/eeprom_write_order.h"

#include <gtest/gtest.h>

#include <vector>

#include "boot_image.h"
#include "test_bytes.h"

namespace {

using test_support::Bytes;
using test_support::pattern;

const fx2boot::BootIds SALEAE{0x0925, 0x3881, 0x0000};
const fx2boot::BootIds DSLOGIC{0x2A0E, 0x0021, 0x0000};

Bytes part(const Bytes& head, std::size_t size = 16384) {
    Bytes bytes(size, 0xFF);
    std::copy(head.begin(), head.end(), bytes.begin());
    return bytes;
}

Bytes c2Firmware(const fx2boot::BootIds& ids, unsigned seed) {
    return part(fx2boot::encodeC2(ids, 0, std::vector<fx2boot::FirmwareSegment>{{0, pattern(3000, seed)}}));
}

Bytes withByte(Bytes bytes, std::size_t at, uint8_t value) {
    bytes[at] = value;
    return bytes;
}

struct Step {
    uint16_t address;
    std::size_t length;
    bool completes_block;
};

TEST(EepromWriteOrder, WritesOnlyTheBlocksThatDifferAndByteZeroLastBehindAnUnbootableOne) {
    const Bytes c2 = c2Firmware(SALEAE, 1);
    const Bytes c0 = part(fx2boot::encodeC0(SALEAE, 0));
    struct Case {
        const char* what;
        Bytes old_contents;
        Bytes new_contents;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"the same contents", c2, c2, {}},
        {"new ids for a C2 firmware",
         c2,
         fx2boot::withIds(c2, DSLOGIC, 0),
         {{0, 1, false}, {1, 63, false}, {0, 1, true}}},
        {"a change in a later record of a C2 firmware",
         c2,
         withByte(c2, 200, 0x00),
         {{0, 1, false}, {192, 64, true}, {0, 1, false}}},
        {"a C0 record's data past the record", c0, withByte(c0, 0x1000, 0x12), {{0x1000, 64, true}}},
        {"a C0 record onto a blank part", part({}), c0, {{1, 63, false}, {0, 1, true}}},
        {"a C0 record erased", c0, part({}), {{0, 1, false}, {1, 63, true}}},
        {"a small part, a change in every block",
         part(fx2boot::encodeC0(SALEAE, 0), 256),
         part(fx2boot::encodeC2(DSLOGIC, 0, std::vector<fx2boot::FirmwareSegment>{{0, pattern(200, 2)}}),
              256),
         {{0, 1, false}, {64, 64, true}, {128, 64, true}, {192, 64, true}, {1, 63, false}, {0, 1, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto writes = orderEepromWrites(c.old_contents, c.new_contents);
        ASSERT_EQ(writes.size(), c.steps.size());
        Bytes contents = c.old_contents;
        for (std::size_t i = 0; i < writes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(writes[i].address, c.steps[i].address);
            EXPECT_EQ(writes[i].bytes.size(), c.steps[i].length);
            EXPECT_EQ(writes[i].completes_block, c.steps[i].completes_block);
            // Byte 0 goes alone: a power cut can split a longer write at any page.
            EXPECT_TRUE(writes[i].address != 0 || writes[i].bytes.size() == 1);
            std::copy(writes[i].bytes.begin(), writes[i].bytes.end(), contents.begin() + writes[i].address);
            // Stopped here: the old contents or no boot record, never a mixed one.
            if (i + 1 < writes.size()) {
                EXPECT_TRUE(contents == c.old_contents ||
                            fx2boot::decodeBootImage(contents).kind == fx2boot::BootKind::None);
            }
        }
        EXPECT_EQ(contents, c.new_contents);
    }
}

}  // namespace
