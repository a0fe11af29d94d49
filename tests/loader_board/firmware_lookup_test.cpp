// Where vantrel takes the EEPROM access firmware from: the user's Vend_Ax.hex in the working
// directory first, else the firmware of the installation that the running program belongs to.
// Each test lays out an installation of its own, with a copy of the built program in bin/ and
// firmware images that show which file was sent (fx2sim's firmware model serves the EEPROM).
#include <gtest/gtest.h>

#include <filesystem>

#include "board_run.h"
#include "hex_record.h"
#include "process.h"

namespace board_test {
namespace {

namespace fs = std::filesystem;

const char* const READ_HEADING = "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Read\n";
const char* const FOUND_LINE = "Found PID = 0x8613, VID = 0x04B4, 'Cypress evaluation board'\n";

// Another image than FIRMWARE_HEX, so that the transfer log shows which file was sent.
const std::string INSTALLED_FIRMWARE_HEX = test_support::hexRecord(0, 0x0000, {0x02, 0x00, 0x80}) + "\n" +
                                           test_support::hexRecord(0, 0x0080, {0x80, 0xFE}) +
                                           "\n:00000001FF\n";
const Bytes INSTALLED_FIRMWARE_IMAGE = [] {
    Bytes image(0x82, 0xFF);
    image[0] = 0x02;
    image[1] = 0x00;
    image[2] = 0x80;
    image[0x80] = 0x80;
    image[0x81] = 0xFE;
    return image;
}();

struct Installation {
    explicit Installation(bool with_firmware) {
        fs::create_directories(root.path() / "bin");
        fs::copy_file(VANTREL_PATH, program);
        if (with_firmware) {
            fs::create_directories(firmware.parent_path());
            test_support::writeFile(firmware, INSTALLED_FIRMWARE_HEX);
        }
    }
    test_support::TempDir root;
    const fs::path program = root / "bin/vantrel";
    const fs::path firmware = root / "share/fx2-eeprom-tools/eeprom_access_firmware.hex";
};

std::vector<std::string> firstLines(const std::vector<std::string>& log, size_t count) {
    return {log.begin(), log.begin() + static_cast<std::ptrdiff_t>(std::min(count, log.size()))};
}

TEST(FirmwareLookup, InstalledFirmwareServesWhenTheUserHasNone) {
    const Installation installation(true);
    BoardRun run(Firmware::LoaderFixture);
    fs::remove(run.work / "Vend_Ax.hex");
    run.setEeprom(pattern(256, 4));
    // Also run through a link from elsewhere: the installation is where the program really lies.
    const fs::path link = run.board / "vantrel";
    fs::create_symlink(installation.program, link);

    for (const fs::path& program : {installation.program, link}) {
        SCOPED_TRACE(program.string());
        run.vantrel = program.string();
        const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-r", "out.hex"});

        EXPECT_EQ(result.exit_status, 0) << result.out;
        const std::string expected_start = std::string(READ_HEADING) + FOUND_LINE +
                                           "EEPROM access firmware loaded from '" +
                                           installation.firmware.string() + "'\nFirmware download OK\n";
        EXPECT_EQ(result.out.substr(0, expected_start.size()), expected_start);
        const auto bootstrap =
            firmwareBootstrapLog(INSTALLED_FIRMWARE_IMAGE, identifyLogLine(Firmware::LoaderFixture));
        EXPECT_EQ(firstLines(result.log, bootstrap.size()), bootstrap);
        // The C source copy is written as for the user's own firmware.
        EXPECT_NE(run.work.read("Vend_Ax.cpp").find("0x80, 0xFE"), std::string::npos);
        fs::remove(run.work / "Vend_Ax.cpp");
    }
}

TEST(FirmwareLookup, UsersVendAxHexComesFirst) {
    const Installation installation(true);
    BoardRun run(Firmware::LoaderFixture);
    run.vantrel = installation.program.string();
    run.setEeprom(pattern(256, 5));

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-r", "out.hex"});

    EXPECT_EQ(result.exit_status, 0) << result.out;
    const std::string expected_start = std::string(READ_HEADING) + FOUND_LINE + "Firmware download OK\n";
    EXPECT_EQ(result.out.substr(0, expected_start.size()), expected_start);
    const auto bootstrap = firmwareBootstrapLog(Firmware::LoaderFixture);
    EXPECT_EQ(firstLines(result.log, bootstrap.size()), bootstrap);
}

// No firmware reaches the board: the error names Vend_Ax.hex as always, nothing is written.
TEST(FirmwareLookup, WithoutAUsableFirmwareFileTheBoardIsUntouched) {
    const struct {
        const char* name;
        bool installed_firmware;
        // A Vend_Ax.hex that cannot be read is still the user's: no other firmware replaces it.
        bool dangling_vend_ax_link;
    } cases[] = {
        {"neither file", false, false},
        {"unreadable Vend_Ax.hex beside an installed firmware", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Installation installation(c.installed_firmware);
        BoardRun run(Firmware::LoaderFixture);
        run.vantrel = installation.program.string();
        fs::remove(run.work / "Vend_Ax.hex");
        if (c.dangling_vend_ax_link) {
            fs::create_symlink(run.work / "gone.hex", run.work / "Vend_Ax.hex");
        }
        const Bytes contents = pattern(256, 6);
        run.setEeprom(contents);

        const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-r", "out.hex"});

        EXPECT_EQ(result.exit_status, 3);
        EXPECT_EQ(result.out, std::string(READ_HEADING) + FOUND_LINE +
                                  "Error: Failed to open hex file for reading 'Vend_Ax.hex'\n");
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.log.empty());
        EXPECT_FALSE(run.work.exists("Vend_Ax.cpp"));
        EXPECT_FALSE(run.work.exists("out.hex"));
        EXPECT_EQ(run.eeprom(), contents);
    }
}

}  // namespace
}  // namespace board_test
