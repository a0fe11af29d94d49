// The built EEPROM access firmware as a file: what vantrel's loader takes in, and the same
// bytes from every build of the same sources.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "fx2/requests.h"
#include "image/hex_image.h"
#include "process.h"
#include "temp_dir.h"

namespace {

TEST(FirmwareImage, LoaderTakesItWhole) {
    HexImage image(MAX_RAM_IMAGE_SIZE, 0xFF);
    // Throws on a malformed record or an address at or above the FX2's 16 KiB of program RAM.
    image.loadHexFile(FIRMWARE_HEX_PATH, RunFolder::workingDirectory());
    ASSERT_GT(image.getSize(), 0x100u);
    // The reset vector: a long jump to the start-up code.
    EXPECT_EQ(image[0], 0x02);
}

TEST(FirmwareImage, RecordsOfAtMost16BytesAndAnEndRecord) {
    std::istringstream text(test_support::readFile(FIRMWARE_HEX_PATH));
    std::string line;
    std::string last;
    int data_records = 0;
    while (std::getline(text, line)) {
        // objcopy ends its lines with CR LF, which the loader reads as well.
        if (line.ends_with('\r')) {
            line.pop_back();
        }
        ASSERT_GE(line.size(), 11u) << line;
        ASSERT_EQ(line[0], ':') << line;
        const unsigned length = std::stoul(line.substr(1, 2), nullptr, 16);
        const unsigned type = std::stoul(line.substr(7, 2), nullptr, 16);
        EXPECT_LE(length, 16u) << line;
        EXPECT_TRUE(type == 0 || type == 1) << line;
        data_records += type == 0;
        last = line;
    }
    EXPECT_GT(data_records, 0);
    EXPECT_EQ(last, ":00000001FF");
}

TEST(FirmwareImage, FreshBuildGivesTheSameBytes) {
    test_support::TempDir scratch;
    const std::string tree = (scratch / "build").string();
    const auto configure = test_support::runProcess(
        {CMAKE_COMMAND_PATH, "-S", PROJECT_SOURCE_PATH, "-B", tree, "-DFX2TOOLS_TESTS=OFF"});
    ASSERT_EQ(configure.exit_status, 0) << configure.out << configure.err;
    const auto build =
        test_support::runProcess({CMAKE_COMMAND_PATH, "--build", tree, "--target", "eeprom_access_firmware"});
    ASSERT_EQ(build.exit_status, 0) << build.out << build.err;

    const std::string rebuilt =
        test_support::readFile(scratch / "build/share/fx2-eeprom-tools/eeprom_access_firmware.hex");
    EXPECT_FALSE(rebuilt.empty());
    EXPECT_EQ(rebuilt, test_support::readFile(FIRMWARE_HEX_PATH));
}

}  // namespace
