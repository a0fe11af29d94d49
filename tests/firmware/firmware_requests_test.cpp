// Our firmware on the emulated FX2, driven through libusb with requests that vantrel never
// sends: writes and reads at addresses that are not 64-byte aligned, so they cross page
// boundaries and the 24LC04's two halves, and requests that the firmware must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "fx2/requests.h"
#include "image/hex_image.h"
#include "process.h"
#include "temp_dir.h"
#include "test_bytes.h"

namespace {

using Bytes = std::vector<uint8_t>;
using test_support::hexDigits;
using test_support::pattern;

std::string hex4(unsigned value) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

// usb_probe steps that hold the CPU, load the firmware as vantrel would and start it.
std::vector<std::string> firmwareLoadSteps() {
    HexImage image(MAX_RAM_IMAGE_SIZE, 0xFF);
    image.loadHexFile(FIRMWARE_HEX_PATH, RunFolder::workingDirectory());
    std::vector<std::string> steps{"out:A0:E600:01"};
    for (uint32_t start = 0; start < image.getSize(); start += 64) {
        Bytes block;
        for (uint32_t i = start; i < std::min(start + 64, image.getSize()); i++) {
            block.push_back(image[i]);
        }
        steps.push_back("out:A0:" + hex4(start) + ":" + hexDigits(block));
    }
    steps.push_back("out:A0:E600:00");
    return steps;
}

// Runs usb_probe's steps after the firmware load on one board with the given part and
// contents; returns the lines that answer `steps` and the EEPROM contents afterwards.
struct ProbeRun {
    std::vector<std::string> answers;
    Bytes eeprom;
};

// `board_options` describe the board beyond its EEPROM part and file.
ProbeRun probe(const std::string& part, const Bytes& contents, const std::vector<std::string>& steps,
               const std::vector<std::string>& board_options = {}) {
    test_support::TempDir dir;
    dir.write("eeprom.bin", std::string(contents.begin(), contents.end()));
    std::vector<std::string> argv{FX2SIM_PATH, "--cpu=8051", "--eeprom-type",
                                  part,        "--eeprom",   (dir / "eeprom.bin").string()};
    argv.insert(argv.end(), board_options.begin(), board_options.end());
    argv.insert(argv.end(), {"--", USB_PROBE_PATH, "04B4:8613"});
    const auto load = firmwareLoadSteps();
    argv.insert(argv.end(), load.begin(), load.end());
    argv.insert(argv.end(), steps.begin(), steps.end());

    const auto result = test_support::runProcess(argv);
    EXPECT_EQ(result.exit_status, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) {
        lines.push_back(line);
    }
    // "config", "claim" and one line per load step come first.
    const size_t skipped = 2 + load.size();
    EXPECT_GE(lines.size(), skipped) << result.out;
    const std::string eeprom = dir.read("eeprom.bin");
    return {std::vector<std::string>(
                lines.begin() + static_cast<std::ptrdiff_t>(std::min(skipped, lines.size())), lines.end()),
            Bytes(eeprom.begin(), eeprom.end())};
}

// Each write crosses the page boundaries of the part (and the 24LC04's halves, which answer at
// two I2C addresses); a page write that is not split there wraps inside the part's page.
TEST(FirmwareRequests, UnalignedWritesAndReadsLandWhereTheyBelong) {
    const struct {
        const char* part;
        size_t size;
        const char* request;
        unsigned address;
        size_t length;
    } cases[] = {
        {"24LC02", 256, "A2", 0x05, 12},     // over 8-byte pages
        {"24LC04", 512, "A2", 0xFA, 12},     // over the halves, 0x50 then 0x51
        {"24LC64", 8192, "A9", 0x1C, 40},    // over two 32-byte pages
        {"24LC128", 16384, "A9", 0x3C, 64},  // over a 64-byte page of the part
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const Bytes old_contents = pattern(c.size, 1);
        const Bytes data = pattern(c.length, 2);
        const std::string address = hex4(c.address);
        const std::string length = hex4(static_cast<unsigned>(c.length));

        const auto run = probe(c.part, old_contents,
                               {std::string("out:") + c.request + ":" + address + ":" + hexDigits(data),
                                std::string("in:") + c.request + ":" + address + ":" + length});

        EXPECT_EQ(run.answers, (std::vector<std::string>{std::to_string(c.length),
                                                         std::to_string(c.length) + " " + hexDigits(data)}));
        Bytes expected = old_contents;
        std::copy(data.begin(), data.end(), expected.begin() + c.address);
        EXPECT_EQ(run.eeprom, expected);
    }
}

const std::string STALL = "LIBUSB_ERROR_PIPE";

// Other requests, a data stage longer than one packet, a request of the other kind than the
// board's part and a small-part range past the largest small part stall; an empty request
// succeeds without touching the part. The firmware serves the next requests as usual, down to a
// read of one byte.
TEST(FirmwareRequests, RequestsItDoesNotServeStallAndTheNextIsServed) {
    const Bytes contents = pattern(256, 3);

    const auto run = probe("24LC02", contents,
                           {"in:B0:0000:1", "out:A3:0000:00", "in:A2:07F0:20", "in:A2:0000:41",
                            "out:A9:0000:" + hexDigits(pattern(65, 4)), "in:A9:0000:0",
                            "out:A2:0000:", "in:A2:00FE:2", "in:A2:0007:1"});

    EXPECT_EQ(run.answers,
              (std::vector<std::string>{STALL + " ", STALL, STALL + " ", STALL + " ", STALL, STALL + " ", "0",
                                        "2 " + hexDigits({contents[0xFE], contents[0xFF]}),
                                        "1 " + hexDigits({contents[7]})}));
    EXPECT_EQ(run.eeprom, contents);
}

// The boot loader leaves in I2CS which kind of part it found. A request of the other kind would
// land in the part at an address made of its own bytes (a small part that ignores its address
// pins answers 0x51 too, a large part sits at 0x51), so it stalls in both directions and touches
// nothing; so does a small-part range past 0x7FF (the end of the largest small part, the
// 24LC16), which would wrap into a small part or reach another device. Requests of the part's own kind are
// served.
TEST(FirmwareRequests, RequestOfTheOtherKindThanTheBootLoaderFoundStalls) {
    const struct {
        const char* part;
        const char* pins;  // nullptr: the large parts, which always decode their pins
        size_t size;
        const char* own;
        const char* other;
    } boards[] = {
        {"24LC01", "ignored", 128, "A2", "A9"},  {"24LC01", "decoded", 128, "A2", "A9"},
        {"24LC02", "ignored", 256, "A2", "A9"},  {"24LC02", "decoded", 256, "A2", "A9"},
        {"24LC04", "ignored", 512, "A2", "A9"},  {"24LC04", "decoded", 512, "A2", "A9"},
        {"24LC08", "ignored", 1024, "A2", "A9"}, {"24LC08", "decoded", 1024, "A2", "A9"},
        {"24LC16", "ignored", 2048, "A2", "A9"}, {"24LC32", nullptr, 4096, "A9", "A2"},
        {"24LC64", nullptr, 8192, "A9", "A2"},   {"24LC128", nullptr, 16384, "A9", "A2"},
        {"M24128", nullptr, 16384, "A9", "A2"},  {"24LC256", nullptr, 32768, "A9", "A2"},
        {"24LC512", nullptr, 65536, "A9", "A2"},
    };
    const std::string data = hexDigits(pattern(9, 4));
    for (const auto& b : boards) {
        SCOPED_TRACE(std::string(b.part) + (b.pins != nullptr ? std::string(" ") + b.pins : ""));
        const Bytes contents = pattern(b.size, 5);
        std::vector<std::string> options;
        if (b.pins != nullptr) options = {"--eeprom-address-pins", b.pins};
        const std::string own = b.own;
        const std::string other = b.other;

        const auto run =
            probe(b.part, contents,
                  {"out:" + other + ":0123:" + data, "in:" + other + ":0000:8",
                   "out:" + other + ":0000:", "out:A2:0800:" + data, "in:A2:07F8:9", "in:" + own + ":0000:8"},
                  options);

        EXPECT_EQ(run.answers, (std::vector<std::string>{
                                   STALL, STALL + " ", STALL, STALL, STALL + " ",
                                   "8 " + hexDigits(Bytes(contents.begin(), contents.begin() + 8))}));
        EXPECT_EQ(run.eeprom, contents);
    }
}

// Where the boot loader found no EEPROM the firmware cannot know the kind: both are tried, as
// before, within the 2 KiB that the small parts' control bytes address. Nothing answers, so reads
// give 0xCD bytes and writes stall.
TEST(FirmwareRequests, WithoutEepromBothKindsAreTriedAndNothingAnswers) {
    test_support::TempDir dir;
    std::vector<std::string> argv{FX2SIM_PATH, "--cpu=8051",   "--no-eeprom",
                                  "--",        USB_PROBE_PATH, "04B4:8613"};
    const auto load = firmwareLoadSteps();
    argv.insert(argv.end(), load.begin(), load.end());
    const std::vector<std::string> steps{"in:A2:07F8:8", "in:A9:1234:8", "out:A2:0000:00", "out:A9:0000:00",
                                         "in:A2:07F8:9"};
    argv.insert(argv.end(), steps.begin(), steps.end());

    const auto result = test_support::runProcess(argv);

    ASSERT_EQ(result.exit_status, 0) << result.err;
    std::vector<std::string> lines;
    std::istringstream out(result.out);
    for (std::string line; std::getline(out, line);) lines.push_back(line);
    ASSERT_GE(lines.size(), steps.size());
    const std::string cd = "8 " + hexDigits(Bytes(8, 0xCD));
    EXPECT_EQ(std::vector<std::string>(lines.end() - static_cast<std::ptrdiff_t>(steps.size()), lines.end()),
              (std::vector<std::string>{cd, cd, STALL, STALL, STALL + " "}));
}

// Request C6: the identity, what the boot loader found, which of 0x50-0x57 answer, the page size
// of writes and the I2C clock (firmware/README.md has the layout). The clock is 400 kHz only
// where the boot EEPROM's record asks for it in bit 0 of its configuration byte (C0 records here,
// whose ids are those the probe opens; a C2 record would boot a firmware of its own).
TEST(FirmwareRequests, IdentifyTellsWhatTheFirmwareFoundOnTheBoard) {
    const auto boot_record = [](uint8_t first, uint8_t config, size_t size) {
        Bytes contents(size, 0xFF);
        const Bytes record{first, 0xB4, 0x04, 0x13, 0x86, 0x00, 0x00, config};
        std::copy(record.begin(), record.end(), contents.begin());
        return contents;
    };
    const struct {
        const char* part;
        const char* pins;
        Bytes contents;
        // boot finding, acknowledge map, page sizes, clock, what chose it
        const char* answer;
    } boards[] = {
        {"24LC02", "ignored", Bytes(256, 0xFF), "01 FF 00 08 20 01 00"},
        {"24LC02", "decoded", Bytes(256, 0xFF), "01 01 00 08 20 01 00"},
        {"24LC04", "decoded", Bytes(512, 0xFF), "01 03 00 08 20 01 00"},
        {"24LC08", "decoded", Bytes(1024, 0xFF), "01 0F 00 08 20 01 00"},
        {"24LC16", "decoded", Bytes(2048, 0xFF), "01 FF 00 08 20 01 00"},
        {"24LC128", nullptr, Bytes(16384, 0xFF), "02 02 00 08 20 01 00"},
        {"24LC02", "decoded", boot_record(0xC0, 0x01, 256), "01 01 00 08 20 04 01"},
        {"24LC64", nullptr, boot_record(0xC0, 0x81, 8192), "02 02 00 08 20 04 01"},
        {"24LC64", nullptr, boot_record(0xC0, 0x80, 8192), "02 02 00 08 20 01 00"},
        // Bit 0 of a byte 7 that belongs to no boot record asks for nothing.
        {"24LC64", nullptr, boot_record(0xB2, 0x01, 8192), "02 02 00 08 20 01 00"},
    };
    for (const auto& b : boards) {
        SCOPED_TRACE(std::string(b.part) + " " +
                     hexDigits(Bytes(b.contents.begin(), b.contents.begin() + 8)));
        std::vector<std::string> options;
        if (b.pins != nullptr) options = {"--eeprom-address-pins", b.pins};
        std::string expected = b.answer;
        std::erase(expected, ' ');
        // Asked again with a new probe first, and with room for more than there is.
        const auto run = probe(b.part, b.contents, {"in:C6:0000:C", "in:C6:0001:10"}, options);
        EXPECT_EQ(run.answers, (std::vector<std::string>{"12 454101"
                                                         "0100" +
                                                             expected,
                                                         "12 454101"
                                                         "0100" +
                                                             expected}));
        EXPECT_EQ(run.eeprom, b.contents);
    }

    test_support::TempDir dir;
    std::vector<std::string> argv{FX2SIM_PATH, "--cpu=8051",   "--no-eeprom",
                                  "--",        USB_PROBE_PATH, "04B4:8613"};
    const auto load = firmwareLoadSteps();
    argv.insert(argv.end(), load.begin(), load.end());
    argv.push_back("in:C6:0000:C");
    const auto result = test_support::runProcess(argv);
    EXPECT_TRUE(
        result.out.ends_with("\n12 4541010100"
                             "00000008200100\n"))
        << result.out;
}

// The host's settings (OUT C6, wValue: the I2C clock in 100 kHz steps in the high byte, the page
// size in the low one) take effect on the next request; anything the firmware cannot use stalls
// and changes nothing. A page size larger than the part's wraps inside its page, which shows
// that writes use it: a 24LC64 (32-byte pages) written with 64-byte pages keeps only the second
// half of the block, over the first.
TEST(FirmwareRequests, SettingsChangeThePageSizeAndTheClockAndBadOnesStall) {
    const Bytes contents = pattern(8192, 6);
    const Bytes data = pattern(64, 7);
    const auto run = probe("24LC64", contents,
                           {"out:C6:0003:", "out:C6:0200:", "out:C6:0100:00", "out:C6:0100:", "in:C6:0000:C",
                            "out:C6:0440:", "in:C6:0000:C", "out:A9:0100:" + hexDigits(data),
                            "out:C6:0000:", "in:C6:0000:C", "in:C6:0002:C"});
    EXPECT_EQ(run.answers, (std::vector<std::string>{STALL, STALL, STALL, "0",
                                                     "12 4541010100020200082001"
                                                     "02",
                                                     "0",
                                                     "12 4541010100020200404004"
                                                     "02",
                                                     "64", "0",
                                                     "12 4541010100020200082001"
                                                     "00",
                                                     STALL + " "}));
    Bytes expected = contents;
    std::copy(data.begin() + 32, data.end(), expected.begin() + 0x100);
    EXPECT_EQ(run.eeprom, expected);
}

}  // namespace
