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
    image.loadHexFile(FIRMWARE_HEX_PATH);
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
                           {"in:B0:0000:1", "out:A3:0000:00", "in:A2:01F0:20", "in:A2:0000:41",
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
// nothing; so does a small-part range past 0x1FF, which would wrap into a small part or reach
// another device. Requests of the part's own kind are served.
TEST(FirmwareRequests, RequestOfTheOtherKindThanTheBootLoaderFoundStalls) {
    const struct {
        const char* part;
        const char* pins;  // nullptr: the large parts, which always decode their pins
        size_t size;
        const char* own;
        const char* other;
    } boards[] = {
        {"24LC01", "ignored", 128, "A2", "A9"}, {"24LC01", "decoded", 128, "A2", "A9"},
        {"24LC02", "ignored", 256, "A2", "A9"}, {"24LC02", "decoded", 256, "A2", "A9"},
        {"24LC04", "ignored", 512, "A2", "A9"}, {"24LC04", "decoded", 512, "A2", "A9"},
        {"24LC64", nullptr, 8192, "A9", "A2"},  {"24LC128", nullptr, 16384, "A9", "A2"},
        {"M24128", nullptr, 16384, "A9", "A2"},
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
                   "out:" + other + ":0000:", "out:A2:0200:" + data, "in:A2:01F8:9", "in:" + own + ":0000:8"},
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

}  // namespace
