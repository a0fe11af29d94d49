#include "image/hex_dump.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <numeric>
#include <string>
#include <vector>

#include "image/hex_image.h"
#include "text_console.h"

namespace {

const std::string HEADER = "        0  1  2  3  4  5  6  7  8  9  A  B  C  D  E  F \n";

std::vector<uint8_t> counting(size_t n) {
    std::vector<uint8_t> bytes(n);
    std::iota(bytes.begin(), bytes.end(), uint8_t{0});
    return bytes;
}

struct DumpCase {
    const char* name;
    std::vector<uint8_t> bytes;
    uint32_t visible_index;
    std::string rows;  // everything after the header line
};

void PrintTo(const DumpCase& c, std::ostream* os) {
    *os << c.name;
}

class PrintArrayLayout : public testing::TestWithParam<DumpCase> {};

TEST_P(PrintArrayLayout, WritesExactText) {
    const DumpCase& c = GetParam();
    EXPECT_EQ(hexDump(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.visible_index),
              HEADER + c.rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PrintArrayLayout,
    testing::Values(DumpCase{"Empty", {}, 0, "\n"},
                    DumpCase{"OneFullRowThenEmptyLine", counting(16), 0,
                             "000000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n\n"},
                    DumpCase{"ShortLastRowNotPadded", counting(20), 0,
                             "000000: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F \n"
                             "000010: 10 11 12 13 \n"},
                    DumpCase{"OffsetStartsWithBlankCells",
                             {0xAB, 0xCD, 0xEF, 0x01, 0x23},
                             0x34,
                             "000030:             AB CD EF 01 23 \n"},
                    DumpCase{"OffsetSpillsIntoNextRow", counting(20), 0x34,
                             "000030:             00 01 02 03 04 05 06 07 08 09 0A 0B \n"
                             "000040: 0C 0D 0E 0F 10 11 12 13 \n"},
                    DumpCase{"AddressGrowsPastSixDigits",
                             {0x05, 0xab},
                             0x1234567,
                             "1234560: " + std::string(7 * 3, ' ') + "05 AB \n"}),
    [](const testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

TEST(HexImagePrint, DumpsBytesUpToCurrentSize) {
    HexImage image(64, 0x5A);
    TextConsole empty;
    image.print(empty);
    EXPECT_EQ(empty.out, HEADER + "\n");

    image.setSize(3);
    TextConsole three;
    image.print(three);
    EXPECT_EQ(three.out, HEADER + "000000: 5A 5A 5A \n");
    EXPECT_EQ(three.err, "");
}

}  // namespace
