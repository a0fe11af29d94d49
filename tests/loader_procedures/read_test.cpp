// The read check in this process (PipeRun): which first bytes count as a failed read.
#include <gtest/gtest.h>

#include "pipe_run.h"

namespace board_test {
namespace {

TEST(ReadEeprom, AFirstByteOf0xCDAloneIsAGoodRead) {
    PipeRun run;
    Bytes contents(128, 0x00);
    contents[0] = 0xCD;
    run.setEeprom(contents);
    const auto result = run.run(run.boardOptions("24LC01"), {"-t", "24LC01", "-r", "out.hex"});
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.ends_with(dump(contents) + bootLines(contents))) << result.out;
    EXPECT_EQ(run.work.read("out.hex"), asSavedText(toIntelHex(contents)));
}

// A firmware that answers a request of the wrong address width with 0xCD bytes, as the firmware
// model does (our own firmware stalls it, see own_firmware_test): vantrel's read check stops the
// run; nothing may be saved or written.
TEST(WrongEepromType, StopsAfterTheFirstReadWithNoFileAndNoWrite) {
    const struct {
        const char* action;
        const char* action_line;
        const char* tail;
    } cases[] = {
        {"-r", "EEPROM action is Read\nFound PID = 0x8613, VID = 0x04B4, 'Cypress evaluation board'\n",
         "Failed EEPROM read. Wrong image size type?Error: Failed EEPROM read. Wrong image size type?\n"},
        {"-p", "EEPROM action is Program\n", "Error: Failed EEPROM read. Wrong image size type?\n"},
        {"-v", "EEPROM action is Verify\n", "Error: Failed EEPROM read. Wrong image size type?\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        PipeRun run(Firmware::LoaderFixture);
        const Bytes contents = pattern(256, 1);
        run.setEeprom(contents);
        run.work.write("new.hex", toIntelHex(pattern(8192, 9)));

        const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC64", c.action, "new.hex"});

        EXPECT_EQ(result.exit_status, 1);
        EXPECT_EQ(result.out, std::string("EEPROM is 24LC64 (8192 bytes)\n") + c.action_line +
                                  "Firmware download OK\n" + c.tail);
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(run.work.exists("saved_eeprom_image.hex"));
        EXPECT_EQ(run.work.read("new.hex"), toIntelHex(pattern(8192, 9)));
        EXPECT_TRUE(logHas(result.log, "1 C0 A9 0000 0000 0040"));
        EXPECT_FALSE(logHas(result.log, "1 40 A9"));
        EXPECT_EQ(run.eeprom(), contents);
    }
}

}  // namespace
}  // namespace board_test
