// The real program and our firmware on the emulated 8051: an EEPROM type larger than the part
// on the board. The whole table of parts and types runs in this process (loader_procedures).
#include <gtest/gtest.h>

#include <filesystem>

#include "board_run.h"

namespace board_test {
namespace {

// A 24LC02 told to be a 24LC04 aliases the upper half onto its own 256 bytes: the 0xFF padding
// of a 256-byte image would wipe it. The probe before any whole read already shows the mirror.
TEST(WrongEepromType, AFilledPartTooSmallForTheTypeIsNeitherBackedUpNorWritten) {
    BoardRun run;
    const Bytes contents = pattern(256, 1);
    run.setEeprom(contents);
    run.work.write("new.hex", toIntelHex(pattern(256, 2)));

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC04", "-p", "new.hex"});

    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, programHeading("EEPROM is 24LC04 (512 bytes)\n") +
                              "Error: EEPROM reads as a 24LC02 (256 bytes), not a 24LC04: give -t 24LC02\n"
                              "Hint: its contents repeat every 256 bytes, as a smaller part's do; nothing "
                              "was saved or written\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(logHas(result.log, requestPrefix(0x40, 0xA2)));
    EXPECT_FALSE(std::filesystem::exists(run.work / "saved_eeprom_image.hex"));
    EXPECT_EQ(run.eeprom(), contents);
}

// What a run with the too-large type saved before (the part's contents twice) programs the part
// with the right one: the repeat is left out with a line that says so.
TEST(WrongEepromType, ABackupTakenWithATooLargeTypeRestoresWithTheRightOne) {
    BoardRun run;
    const Bytes contents = pattern(256, 1);
    Bytes mirrored = contents;
    mirrored.insert(mirrored.end(), contents.begin(), contents.end());
    run.work.write("old_backup.hex", toIntelHex(mirrored));
    run.setEeprom(pattern(256, 2));

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "old_backup.hex"});

    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_NE(result.out.find("Data past the first 256 bytes of 'old_backup.hex' repeats them and is left "
                              "out\n"),
              std::string::npos)
        << result.out;
    EXPECT_TRUE(result.out.ends_with("Completed Programming\n")) << result.out;
    EXPECT_EQ(run.eeprom(), contents);
}

}  // namespace
}  // namespace board_test
