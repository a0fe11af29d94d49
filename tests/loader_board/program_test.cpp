#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "board_run.h"

namespace board_test {
namespace {

TEST(ProgramEeprom, BacksUpProgramsAndChecksByReadingBack) {
    BoardRun run;
    const Bytes old_contents = pattern(256, 1);
    const Bytes new_contents = pattern(256, 2);
    run.setEeprom(old_contents);
    run.work.write("new.hex", toIntelHex(new_contents));

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out, programHeading("EEPROM is 24LC02 (256 bytes)\n") +
                              "Original EEPROM contents (256 bytes) (saved to saved_eeprom_image.hex) :\n" +
                              dump(old_contents) + bootLines(old_contents) + newImageLines(new_contents) +
                              "Programming\n....\n" +
                              "New EEPROM contents (256 bytes) (loaded from new.hex) :\n" +
                              dump(new_contents) + "Completed Programming\n");
    EXPECT_EQ(result.err, "");

    auto expected_log = firmwareBootstrapLog();
    // The part's page size goes to the firmware once the probe has found the part.
    for (const auto& blocks : {smallPartProbeLog(old_contents),
                               {settingsLogLine(8)},
                               blockLogLines(0xC0, 0xA2, old_contents),
                               writeLogLines(0xA2, old_contents, new_contents),
                               blockLogLines(0xC0, 0xA2, new_contents)}) {
        expected_log.insert(expected_log.end(), blocks.begin(), blocks.end());
    }
    EXPECT_EQ(result.log, expected_log);

    EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), toIntelHex(old_contents));
    EXPECT_EQ(run.eeprom(), new_contents);
}

// The real program through libusb: a transfer that fails mid-write says, after libusb's error
// line, what it left behind (the same cases run in this process in loader_procedures). A board
// pulled out is named as such whichever code the host gives: usbfs says ENODEV (-4), a host
// controller that sees the port go mid-transfer a protocol error (-1) first.
TEST(ProgramEeprom, ATransferThatFailsMidWriteSaysTheEepromIsPartlyWritten) {
    const std::string partly_written = "EEPROM partly written, old contents in saved_eeprom_image.hex\n";
    const struct {
        const char* kind;
        std::regex tail;
    } cases[] = {
        {"stall", std::regex("Programming\n\\.Error: libusb_control_transfer\\(\\) failed, send failed "
                             "\\(USB error = -9\\)\n\n" +
                             partly_written + "$")},
        {"unplug", std::regex("Programming\n\\.Error: libusb_control_transfer\\(\\) failed, send failed "
                              "\\(USB error = -(4|1)\\)\n\nThe board was unplugged during the transfer\n" +
                              partly_written + "$")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        BoardRun run;
        const Bytes old_contents = pattern(256, 1);
        const Bytes new_contents = pattern(256, 2);
        run.setEeprom(old_contents);
        run.work.write("new.hex", toIntelHex(new_contents));
        auto options = run.boardOptions("24LC02");
        // After the firmware's start, the part's probe, the settings and the 4 blocks read, the
        // second write fails: block 1 is written (block 0 comes last).
        options.insert(
            options.end(),
            {"--fail-at",
             std::to_string(firmwareBootstrapLog().size() + partProbeTransfers() + 7) + ":" + c.kind});

        const auto result = run.run(options, {"-t", "24LC02", "-p", "new.hex"});

        EXPECT_EQ(result.exit_status, 5);
        EXPECT_TRUE(std::regex_search(result.out, c.tail)) << result.out;
        EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), toIntelHex(old_contents));
        if (std::string(c.kind) == "stall") {
            Bytes one_block_written = old_contents;
            std::copy_n(new_contents.begin() + 64, 64, one_block_written.begin() + 64);
            EXPECT_EQ(run.eeprom(), one_block_written);
        }
    }
}

}  // namespace
}  // namespace board_test
