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

}  // namespace
}  // namespace board_test
