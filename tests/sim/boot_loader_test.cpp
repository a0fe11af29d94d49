// The board at power-up: the boot loader reads the EEPROM as the chip's does, and the board shows
// itself to the host as the boot record says: the chip's default device with the board's own ids
// or a C0 record's, the descriptors of a C2 firmware that the load started, or nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/board.h"
#include "board_requests.h"
#include "chip_programs.h"
#include "temp_dir.h"

namespace fx2sim {
namespace {

using Bytes = std::vector<std::uint8_t>;
using test_support::in;

const Bytes LAST_RECORD{0x80, 0x01, 0xE6, 0x00, 0x00};

// A C2 image with `code` for RAM from 0 in records of at most 1023 bytes, then `last`.
Bytes c2Image(const Bytes& code, std::uint8_t config = 0x00, const Bytes& last = LAST_RECORD) {
    Bytes image{0xC2, 0x34, 0x12, 0x78, 0x56, 0x00, 0x00, config};
    for (std::size_t at = 0; at < code.size(); at += 1023) {
        const std::size_t length = std::min<std::size_t>(1023, code.size() - at);
        image.insert(image.end(), {static_cast<std::uint8_t>(length >> 8), static_cast<std::uint8_t>(length),
                                   static_cast<std::uint8_t>(at >> 8), static_cast<std::uint8_t>(at)});
        image.insert(image.end(), code.begin() + static_cast<std::ptrdiff_t>(at),
                     code.begin() + static_cast<std::ptrdiff_t>(at + length));
    }
    image.insert(image.end(), last.begin(), last.end());
    return image;
}

// A board of `part` whose EEPROM holds `eeprom` (the rest erased), powered up. The board has
// read its file when it returns.
std::unique_ptr<Board> poweredUp(const Bytes& eeprom, const char* part = "24LC128", BoardConfig config = {}) {
    test_support::TempDir dir;
    config.eeprom_part = findEepromPart(part);
    Bytes contents(config.eeprom_part->size, 0xFF);
    std::copy(eeprom.begin(), eeprom.end(), contents.begin());
    dir.write("eeprom.bin", std::string(contents.begin(), contents.end()));
    config.eeprom_file = dir / "eeprom.bin";
    return std::make_unique<Board>(config);
}

TEST(BootLoader, TheBootRecordDecidesHowTheBoardEnumerates) {
    struct Case {
        const char* what;
        Bytes eeprom;
        const char* part;
        bool present;
        std::uint16_t vid, pid, release;
        const char* absence;
    };
    const Bytes ep0 = program("ep0_requests");
    const Case cases[] = {
        {"blank: the board's own ids", {}, "24LC128", true, 0x0925, 0x3881, 0xA001, ""},
        {"8051 code, no record", {0x02, 0x03, 0x00}, "24LC128", true, 0x0925, 0x3881, 0xA001, ""},
        {"C0, large part",
         {0xC0, 0x50, 0x1D, 0x8C, 0x60, 0x23, 0x01, 0x00},
         "24LC128",
         true,
         0x1D50,
         0x608C,
         0x0123,
         ""},
        {"C0, small part",
         {0xC0, 0xB4, 0x04, 0x13, 0x86, 0x00, 0xA0, 0x01},
         "24LC02",
         true,
         0x04B4,
         0x8613,
         0xA000,
         ""},
        {"C0 held disconnected",
         {0xC0, 0x50, 0x1D, 0x8C, 0x60, 0x00, 0x00, 0x40},
         "24LC128",
         false,
         0,
         0,
         0,
         "the EEPROM's configuration byte keeps it disconnected, and a C0 record brings no firmware"},
        {"C2 whose firmware stalls GET_DESCRIPTOR", c2Image(ep0), "24LC128", false, 0, 0, 0,
         "its C2 firmware answered GET_DESCRIPTOR (device) with a stall"},
        {"C2 that keeps the CPU in reset", c2Image(ep0, 0, {0x80, 0x01, 0xE6, 0x00, 0x01}), "24LC128", false,
         0, 0, 0, "its C2 firmware answered GET_DESCRIPTOR (device) with no answer"},
        {"C2 erased after its header", c2Image({}, 0, {}), "24LC128", false, 0, 0, 0,
         "answered GET_DESCRIPTOR (device) with no answer"},
        // Reads wrap at the end of the part: the first record ends at byte 4, which starts an
        // empty record (PID high and DID low are 0) that leads back to the first, and so on.
        {"C2 whose records go round for good",
         {0xC2, 0x34, 0x12, 0x78, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0, 0},
         "24LC02",
         false,
         0,
         0,
         0,
         "its boot loader found no last record"},
        {"C2 read round the part: its first byte reads as a last record",
         c2Image({}, 0, Bytes(16384 - 8, 0x00)), "24LC128", false, 0, 0, 0,
         "answered GET_DESCRIPTOR (device) with no answer"},
        {"C2 held disconnected by a firmware that never connects", c2Image(ep0, 0x40), "24LC128", false, 0, 0,
         0, "keeps it disconnected and its C2 firmware did not connect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BoardConfig config;
        config.vid = 0x0925;
        config.pid = 0x3881;
        const Enumeration found = poweredUp(c.eeprom, c.part, config)->enumerate();
        EXPECT_EQ(found.present, c.present) << found.absence;
        if (c.present) {
            EXPECT_EQ(found.vid, c.vid);
            EXPECT_EQ(found.pid, c.pid);
            EXPECT_EQ(found.release, c.release);
            EXPECT_TRUE(found.firmware_descriptors.empty());
        } else {
            EXPECT_NE(found.absence.find(c.absence), std::string::npos) << found.absence;
        }
    }
}

TEST(BootLoader, C2LoadStartsTheFirmwareWhichThenAnswersTheStandardRequests) {
    const Bytes code = program("ep0_requests");
    ASSERT_GT(code.size(), 1023u) << "the image should need several records";
    const auto c2 = poweredUp(c2Image(code));
    // The firmware runs from the boot on, with nothing loaded by the host.
    const auto pattern = in(*c2, 0xB0, 0x0010, 4);
    EXPECT_EQ(pattern.result, TransferResult::Ok);
    EXPECT_EQ(pattern.data, (Bytes{0x10, 0x11, 0x12, 0x13}));
    // RENUM: GET_STATUS reaches the firmware, which stalls what it does not know; the chip's
    // default device answers it.
    EXPECT_EQ(in(*c2, 0x00, 0, 2, 0x80).result, TransferResult::Stall);
    const auto blank = poweredUp({});
    EXPECT_EQ(in(*blank, 0x00, 0, 2, 0x80).result, TransferResult::Ok);
    // 0xA0 stays the chip's own: the RAM holds the loaded code.
    EXPECT_EQ(in(*c2, 0xA0, 0x0000, 64).data, Bytes(code.begin(), code.begin() + 64));
    EXPECT_EQ(in(*c2, 0xA0, 0x0400, 8).data, Bytes(code.begin() + 0x400, code.begin() + 0x408));
}

TEST(BootLoader, C2FirmwareThatAnswersGetDescriptorGivesTheBoardItsDescriptors) {
    // The firmware connects itself: with DISCON in the configuration byte the board waits for it.
    EXPECT_TRUE(poweredUp(c2Image(program("descriptors"), 0x40))->enumerate().present);
    const Enumeration found = poweredUp(c2Image(program("descriptors")))->enumerate();
    ASSERT_TRUE(found.present) << found.absence;
    EXPECT_EQ(found.vid, 0x0925);
    EXPECT_EQ(found.pid, 0x3881);
    EXPECT_EQ(found.release, 0x0100);
    ASSERT_EQ(found.firmware_descriptors.size(), 18u + 32u);
    EXPECT_EQ(Bytes(found.firmware_descriptors.begin() + 18, found.firmware_descriptors.begin() + 20),
              (Bytes{9, 2}));
    ASSERT_EQ(found.log_lines.size(), 3u);
    EXPECT_NE(found.log_lines[0].find(" 1 80 06 0100 0000 0012 OK 120100"), std::string::npos)
        << found.log_lines[0];
    EXPECT_NE(found.log_lines[2].find(" 1 80 06 0200 0000 0020 OK 0902"), std::string::npos)
        << found.log_lines[2];
}

TEST(BootLoader, BootWithoutTheEepromGivesTheBareChipAndTheEepromOnTheBusAfterwards) {
    BoardConfig config;
    config.eeprom_at_boot = false;
    const auto powered = poweredUp({0xC0, 0x50, 0x1D, 0x8C, 0x60, 0x00, 0x00, 0x40}, "24LC128", config);
    const Enumeration found = powered->enumerate();
    ASSERT_TRUE(found.present) << found.absence;
    EXPECT_EQ(found.vid, 0x04B4);
    EXPECT_EQ(found.pid, 0x8613);
    test_support::load(*powered, program("ep0_requests"));
    // The part acknowledges its address (0x51, write); the boot loader found none: no ID bits.
    EXPECT_EQ(in(*powered, 0xB7, 0xA2, 1).data, Bytes{fx2::I2CS_DONE | fx2::I2CS_ACK});
}

TEST(BootLoader, EveryPowerUpReadsTheEepromAgain) {
    BoardConfig config;
    config.runs_firmware = false;  // the firmware model writes the EEPROM
    const auto board = poweredUp({}, "24LC128", config);
    EXPECT_EQ(board->enumerate().pid, 0x8613);
    test_support::load(*board, {0x00});
    const Bytes c0{0xC0, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x00};
    ASSERT_EQ(test_support::out(*board, 0xA9, 0, c0).result, TransferResult::Ok);
    EXPECT_EQ(board->enumerate().pid, 0x8613) << "the ids are the boot loader's, read at power-up";
    board->powerCycle();
    const Enumeration found = board->enumerate();
    EXPECT_EQ(found.vid, 0x0925);
    EXPECT_EQ(found.pid, 0x3881);
}

}  // namespace
}  // namespace fx2sim
