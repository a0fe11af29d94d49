#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "hex_record.h"
#include "image/hex_image.h"
#include "image/hex_input_file.h"
#include "temp_dir.h"
#include "thrown_message.h"

namespace {

using test_support::filledBytes;
using test_support::hexRecord;

// 16 bytes 0x00..0x0F at address 0, as a well-known literal.
const std::string FIRST_ROW = ":10000000000102030405060708090A0B0C0D0E0F78\n";
const std::string END = ":00000001FF\n";
const std::string NO_END = "No end record in hex file '%s'";

std::string line(uint8_t type, uint16_t address, const std::vector<uint8_t>& bytes) {
    return hexRecord(type, address, bytes) + "\n";
}

struct LoadCase {
    const char* name;
    std::string text;
    std::string error;                                // empty: the load succeeds; %s: the file's path
    uint32_t size;                                    // current size afterwards
    std::vector<std::pair<uint32_t, uint8_t>> bytes;  // bytes expected at addresses
    uint32_t max_size = 0x4000;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

class HexReader : public testing::TestWithParam<LoadCase> {
protected:
    test_support::TempDir dir;
};

TEST_P(HexReader, Loads) {
    const LoadCase& c = GetParam();
    dir.write("in.hex", c.text);
    const std::string path = (dir / "in.hex").string();
    HexImage image(c.max_size, 0xFF);

    std::string error = c.error;
    if (const auto at = error.find("%s"); at != std::string::npos) {
        error.replace(at, 2, path);
    }
    EXPECT_EQ(thrownMessage([&] { image.loadHexFile(path.c_str(), RunFolder::workingDirectory()); }), error);
    EXPECT_EQ(image.getSize(), c.size);
    for (const auto& [address, value] : c.bytes) {
        EXPECT_EQ(image.toArray()[address], value) << "at address " << address;
    }
}

const std::vector<uint8_t> BYTES_94 = filledBytes(94, 0x94);
const std::vector<uint8_t> BYTES_95 = filledBytes(95, 0x95);
const std::vector<uint8_t> BYTES_255 = filledBytes(255, 0x55);

INSTANTIATE_TEST_SUITE_P(
    Accepted, HexReader,
    testing::Values(
        LoadCase{
            "NothingAfterEndRecordIsRead", FIRST_ROW + END + "garbage\n\n" + line(0, 0x20, {1}), "", 16, {}},
        LoadCase{"BlanksBeforeColonAndLowerCase",
                 " \t:10000000000102030405060708090a0b0c0d0e0f78\n\t" + END,
                 "",
                 16,
                 {{10, 0x0A}, {15, 0x0F}}},
        LoadCase{
            "EndRecordCountAndAddressIgnored", FIRST_ROW + ":05ABCD01FF\n" + line(0, 0x20, {1}), "", 16, {}},
        LoadCase{"EmptyDataRecord", ":00010000FF\n" + END, "", 0, {}},
        LoadCase{"GapKeepsFill",
                 line(0, 0x0000, filledBytes(16, 0x11)) + line(0, 0x0100, filledBytes(16, 0x22)) + END,
                 "",
                 0x110,
                 {{0x0F, 0x11}, {0x10, 0xFF}, {0xFF, 0xFF}, {0x100, 0x22}, {0x10F, 0x22}}},
        LoadCase{"LaterRecordOverwritesEarlier",
                 line(0, 0x10, {1, 2, 3, 4}) + line(0, 0x00, filledBytes(18, 9)) + END,
                 "",
                 0x14,
                 {{0x00, 9}, {0x11, 9}, {0x12, 3}, {0x13, 4}}},
        LoadCase{
            "CrLfLineEnds", ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n", "", 16, {}},
        LoadCase{"LoneCrLineEnds",
                 ":10000000000102030405060708090A0B0C0D0E0F78\r:0400100010111213A6\r:00000001FF\r",
                 "",
                 20,
                 {{15, 0x0F}, {16, 0x10}, {19, 0x13}}},
        LoadCase{"MixedLineEnds",
                 hexRecord(0, 0, {1}) + "\r" + hexRecord(0, 1, {2}) + "\n" + hexRecord(0, 2, {3}) + "\r\n" +
                     hexRecord(0, 3, {4}) + "\r" + END,
                 "",
                 4,
                 {{0, 1}, {1, 2}, {2, 3}, {3, 4}}},
        // A line is read whole: longer records than 93 bytes, up to the count field's 255.
        LoadCase{"LongestRecordWithLineEnd", line(0, 0, BYTES_255) + END, "", 255, {{254, 0x55}}},
        LoadCase{"Record94BytesWithLineEnd", line(0, 0, BYTES_94) + END, "", 94, {{93, 0x94}}},
        LoadCase{"Record95BytesWithLineEnd", line(0, 0, BYTES_95) + END, "", 95, {{94, 0x95}}},
        LoadCase{"BlanksFillingWholeBufferThenRecord", std::string(199, ' ') + FIRST_ROW + END, "", 16, {}},
        LoadCase{"ExtendedLinearZeroFirst", ":020000040000FA\n" + FIRST_ROW + END, "", 16, {{15, 0x0F}}},
        LoadCase{"ExtendedLinearZeroMidFile",
                 FIRST_ROW + ":020000040000FA\n" + line(0, 0x10, {0xAA}) + END,
                 "",
                 17,
                 {{16, 0xAA}}},
        LoadCase{"ExtendedSegmentMovesData",
                 line(2, 0, {0x00, 0x10}) + line(0, 0x0000, {0xAA}) + END,
                 "",
                 0x101,
                 {{0x000, 0xFF}, {0x100, 0xAA}}},
        LoadCase{"ExtendedLinearMovesData",
                 line(4, 0, {0x00, 0x01}) + line(0, 0x0002, {0x5A}) + line(4, 0, {0, 0}) +
                     line(0, 0, {0x11}) + END,
                 "",
                 0x10003,
                 {{0x00000, 0x11}, {0x10002, 0x5A}},
                 0x20000},
        LoadCase{"StartAddressesSkipped",
                 line(3, 0, {0x12, 0x34, 0x56, 0x78}) + FIRST_ROW + line(5, 0, {0, 0, 0x10, 0}) + END,
                 "",
                 16,
                 {{0, 0x00}}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Refused, HexReader,
    testing::Values(
        // Only the end record shows that a file is whole, however it ends before it.
        LoadCase{"EmptyFile", "", NO_END, 0, {}},
        LoadCase{"CutAtLineEnd", FIRST_ROW, NO_END, 16, {{0, 0x00}, {15, 0x0F}, {16, 0xFF}}},
        LoadCase{"CutAtLoneCr", ":10000000000102030405060708090A0B0C0D0E0F78\r", NO_END, 16, {}},
        LoadCase{"BlankLastLineWithoutLineEnd", FIRST_ROW + "  \t", NO_END, 16, {}},
        LoadCase{
            "Record94BytesAsLastLineWithoutLineEnd", hexRecord(0, 0, BYTES_94), NO_END, 94, {{93, 0x94}}},
        LoadCase{"NoColon", FIRST_ROW + "x:00000001FF\n", "Expected ':' in hex file", 16, {}},
        LoadCase{"EmptyLineBeforeEnd", FIRST_ROW + "\n" + END, "Expected ':' in hex file", 16, {}},
        LoadCase{"EmptyLoneCrLineBeforeEnd", FIRST_ROW + "\r\r" + END, "Expected ':' in hex file", 16, {}},
        LoadCase{"NulByteBeforeColon",
                 FIRST_ROW + std::string("\0:00000001FF\n", 13),
                 "Expected ':' in hex file",
                 16,
                 {}},
        LoadCase{"BadDigitKeepsEarlierBytes",
                 ":10000000000102030405060708090A0B0C0D0E0G78\n",
                 "Illegal hex character",
                 15,
                 {{14, 0x0E}, {15, 0xFF}}},
        LoadCase{"ShortLine", ":1000000000010203\n", "Illegal hex character", 4, {{3, 0x03}}},
        LoadCase{"DataChecksumAfterStoringBytes",
                 ":0400100010111213A7\n",
                 "Illegal checksum in hex file",
                 0x14,
                 {{0x13, 0x13}}},
        LoadCase{
            "EndRecordChecksumNotFF", FIRST_ROW + ":00000001FE\n", "Illegal checksum in hex file", 16, {}},
        LoadCase{"RecordRunsPastMaximumSize",
                 line(0, 0x3FF8, filledBytes(16, 0x42)),
                 "Address too large when loading hex file",
                 0x4000,
                 {{0x3FFF, 0x42}}},
        LoadCase{"ExtendedLinearBeyondMaximumSize",
                 line(4, 0, {0x00, 0x01}) + line(0, 0, {1}) + END,
                 "Address too large when loading hex file",
                 0,
                 {}},
        LoadCase{"UnsupportedRecordType",
                 FIRST_ROW + line(6, 0, {}) + END,
                 "Unsupported record type 06 in hex file",
                 16,
                 {}},
        LoadCase{"ExtendedAddressWrongCount",
                 line(4, 0, {0, 0, 0}) + END,
                 "Illegal extended address record in hex file",
                 0,
                 {}},
        LoadCase{"ExtendedAddressChecksum",
                 ":020000040000FB\n" + FIRST_ROW,
                 "Illegal checksum in hex file",
                 0,
                 {}},
        LoadCase{"StartAddressChecksum",
                 FIRST_ROW + ":0400000500001000E8\n",
                 "Illegal checksum in hex file",
                 16,
                 {}}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST(HexReaderFile, MissingFileResetsSize) {
    test_support::TempDir dir;
    dir.write("in.hex", FIRST_ROW + END);
    HexImage image(0x4000, 0xFF);
    image.loadHexFile((dir / "in.hex").string().c_str(), RunFolder::workingDirectory());
    ASSERT_EQ(image.getSize(), 16u);

    const std::string missing = (dir / "missing.hex").string();
    EXPECT_EQ(thrownMessage([&] { image.loadHexFile(missing.c_str(), RunFolder::workingDirectory()); }),
              "Failed to open hex file for reading '" + missing + "'");
    EXPECT_EQ(image.getSize(), 0u);
}

// Nothing holds the file once it is read, however the reading ended: the run may replace it next
// (restoring from the backup replaces the backup), which Windows refuses for an open file.
TEST(HexReaderFile, TheFileIsLetGoOnceRead) {
    test_support::TempDir dir;
    dir.write("good.hex", FIRST_ROW + END);
    dir.write("bad.hex", ":zz\n");
    for (const char* name : {"good.hex", "bad.hex"}) {
        HexInputFile input((dir / name).string().c_str(), RunFolder::workingDirectory());
        ASSERT_TRUE(input.opened()) << name;
        HexImage image(0x4000, 0xFF);
        try {
            image.loadHexFile(input);
        } catch (const VantrelError&) {
        }
        EXPECT_FALSE(input.opened()) << name;
    }
}

}  // namespace

namespace {

// An EEPROM part's image: data past its end is left out where it repeats the image byte for
// byte, as a read through a larger type saved it, and refused elsewhere with a line that names
// the file, the first address that does not repeat and the part's size.
TEST(HexReaderPartImage, LeavesOutOnlyARepeatOfTheImage) {
    std::vector<uint8_t> part(128);
    for (size_t i = 0; i < part.size(); i++) {
        part[i] = static_cast<uint8_t>(i * 3 + 1);
    }
    // The part four times over, the copies past its end first; `changed` (if any) reads 0x00.
    const auto fourTimes = [&part](uint32_t changed) {
        std::string text;
        for (uint32_t copy = 4; copy-- > 0;) {
            for (uint32_t row = 0; row < 128; row += 16) {
                std::vector<uint8_t> bytes(part.begin() + row, part.begin() + row + 16);
                for (uint32_t i = 0; i < 16; i++) {
                    if (copy * 128 + row + i == changed) bytes[i] = 0x00;
                }
                text += line(0, static_cast<uint16_t>(copy * 128 + row), bytes);
            }
        }
        return text + END;
    };
    const std::string four_times = fourTimes(0x10000);
    const struct {
        const char* name;
        std::string text;
        HexImage::PastEnd past_end;
        std::string error;   // empty: the load succeeds
        std::string advice;  // %s: the file's path
        bool dropped;
    } cases[] = {
        {"the part four times", four_times, HexImage::PastEnd_RepeatDropped, "", "", true},
        {"a blank repeat of bytes the file leaves out", line(0, 0x80, {0xFF, 0xFF}) + END,
         HexImage::PastEnd_RepeatDropped, "", "", true},
        {"within the part", line(0, 0x7F, {0x01}) + END, HexImage::PastEnd_RepeatDropped, "", "", false},
        {"one byte that does not repeat", fourTimes(0x1A0), HexImage::PastEnd_RepeatDropped,
         "Address too large when loading hex file",
         "Hint: '%s' has data at address 0x01A0, past the end of a 128-byte EEPROM", false},
        {"past what vantrel ever saved", line(4, 0, {0x00, 0x01}) + line(0, 0, {part[0]}) + END,
         HexImage::PastEnd_RepeatDropped, "Address too large when loading hex file",
         "Hint: '%s' has data at address 0x10000, past the end of a 128-byte EEPROM", false},
        {"a repeat where none is left out", four_times, HexImage::PastEnd_Refused,
         "Address too large when loading hex file", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test_support::TempDir dir;
        dir.write("in.hex", c.text);
        const std::string path = (dir / "in.hex").string();
        HexImage image(128, 0xFF);
        std::string error;
        std::string advice;
        try {
            HexInputFile input(path.c_str(), RunFolder::workingDirectory());
            image.loadHexFile(input, c.past_end);
        } catch (const VantrelError& e) {
            error = e.what();
            advice = e.advice();
        }
        std::string expected_advice = c.advice;
        if (const auto at = expected_advice.find("%s"); at != std::string::npos) {
            expected_advice.replace(at, 2, path);
        }
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(advice, expected_advice);
        if (c.error.empty()) {
            EXPECT_EQ(image.repeatDropped(), c.dropped);
            EXPECT_LE(image.getSize(), 128u);
            if (c.text == four_times) {
                EXPECT_EQ(std::vector<uint8_t>(image.toArray(), image.toArray() + 128), part);
            }
        }
    }
}

}  // namespace
