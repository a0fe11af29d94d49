// An image that vantrel could never read back from the EEPROM (its first two bytes 0xCD 0xCD look
// like a read of the wrong EEPROM kind) is refused before anything is saved or programmed.
#include <gtest/gtest.h>

#include "board_run.h"

namespace board_test {
namespace {

TEST(UnreadableImage, IsRefusedBeforeTheBackupAndBeforeProgramming) {
    const Bytes old_contents = pattern(256, 1);
    Bytes refused = pattern(256, 2);
    refused[0] = 0xCD;
    refused[1] = 0xCD;
    BoardRun run;
    run.setEeprom(old_contents);
    run.work.write("new.hex", toIntelHex(refused));
    run.work.write("saved_eeprom_image.hex", "the earlier backup\n");
    const auto files_before = run.work.names();

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});

    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out,
              "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Program\nFirmware download OK\n"
              "Error: Image 'new.hex' starts with 0xCD 0xCD\n"
              "Hint: no FX2 boot image starts so (the boot loader takes only C0 or C2), and vantrel "
              "would take every later read of it for a failed one\n");
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(logHas(result.log, "1 40 A2"));
    EXPECT_EQ(run.eeprom(), old_contents);
    auto files_after = run.work.names();
    std::erase(files_after, "Vend_Ax.cpp");
    EXPECT_EQ(files_after, files_before) << "no numbered copy of the earlier backup";
    EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), "the earlier backup\n");
}

// The test is on the image as it would be programmed: a file that gives 0xCD at 0 alone is
// completed with 0xFF, which reads back as a good read.
TEST(UnreadableImage, OneCdByteAloneIsProgrammed) {
    BoardRun run;
    run.setEeprom(pattern(256, 1));
    run.work.write("new.hex", toIntelHex(Bytes{0xCD}));

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});

    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_TRUE(result.out.ends_with("Completed Programming\n")) << result.out;
    Bytes programmed(256, 0xFF);
    programmed[0] = 0xCD;
    EXPECT_EQ(run.eeprom(), programmed);
}

}  // namespace
}  // namespace board_test
