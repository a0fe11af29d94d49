#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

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
                              dump(old_contents) + "Programming\n....\n" +
                              "New EEPROM contents (256 bytes) (loaded from new.hex) :\n" +
                              dump(new_contents) + "Completed Programming\n");
    EXPECT_EQ(result.err, "");

    auto expected_log = firmwareBootstrapLog();
    for (const auto& blocks :
         {blockLogLines(0xC0, 0xA2, old_contents), blockLogLines(0x40, 0xA2, new_contents),
          blockLogLines(0xC0, 0xA2, new_contents)}) {
        expected_log.insert(expected_log.end(), blocks.begin(), blocks.end());
    }
    EXPECT_EQ(result.log, expected_log);

    EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), toIntelHex(old_contents));
    EXPECT_EQ(run.eeprom(), new_contents);
}

// The real program through libusb: a transfer that fails mid-write says, after libusb's error
// line, what it left behind (the same cases run in this process in loader_procedures).
TEST(ProgramEeprom, ATransferThatFailsMidWriteSaysTheEepromIsPartlyWritten) {
    BoardRun run;
    const Bytes old_contents = pattern(256, 1);
    const Bytes new_contents = pattern(256, 2);
    run.setEeprom(old_contents);
    run.work.write("new.hex", toIntelHex(new_contents));
    auto options = run.boardOptions("24LC02");
    // After the firmware's start and the 4 blocks read, the second write block stalls.
    options.insert(options.end(),
                   {"--fail-at", std::to_string(firmwareBootstrapLog().size() + 6) + ":stall"});

    const auto result = run.run(options, {"-t", "24LC02", "-p", "new.hex"});

    EXPECT_EQ(result.exit_status, 5);
    EXPECT_TRUE(result.out.ends_with(
        "Programming\n.Error: libusb_control_transfer() failed, send failed (USB error = -9)\n\n"
        "EEPROM partly written, old contents in saved_eeprom_image.hex\n"))
        << result.out;
    Bytes one_block_written = old_contents;
    std::copy_n(new_contents.begin(), 64, one_block_written.begin());
    EXPECT_EQ(run.eeprom(), one_block_written);
    EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), toIntelHex(old_contents));
}

}  // namespace
}  // namespace board_test
