// vantrel against boards whose emulated 8051 runs the firmware that vantrel loads.
#include <gtest/gtest.h>

#include "board_run.h"
#include "temp_dir.h"

namespace board_test {
namespace {

// The firmware runs off into an undefined opcode as soon as it starts: fx2sim says where, the
// first EEPROM request goes unanswered and vantrel reports the timeout, leaving nothing behind.
TEST(EmulatedCpu, FirmwareThatHitsAnUndefinedOpcodeIsReportedAndItsRequestTimesOut) {
    BoardRun run;
    run.work.write("Vend_Ax.hex",
                   test_support::readFile(std::string(TEST_PROGRAM_DIR) + "/undefined_opcode.ihx"));
    run.setEeprom(pattern(256, 3));
    const auto result =
        run.run({"--cpu=8051", "--eeprom-type", "24LC02", "--eeprom", (run.board / "eeprom.bin").string()},
                {"-t", "24LC02", "-r", "out.hex"});
    EXPECT_EQ(result.exit_status, 5);
    EXPECT_EQ(result.err,
              "fx2sim: board 1 (04B4:8613): the firmware stopped at 0x0003 on the undefined opcode 0xA5\n");
    EXPECT_NE(result.out.find("Firmware download OK\n"), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("Error: libusb_control_transfer() failed, send failed (USB error = -7)"),
              std::string::npos)
        << result.out;
    ASSERT_FALSE(result.log.empty());
    EXPECT_EQ(result.log.back(), "1 C0 A2 0000 0000 0040 TIMEOUT");
    EXPECT_FALSE(run.work.exists("out.hex"));
    EXPECT_EQ(run.eeprom(), pattern(256, 3));
}

}  // namespace
}  // namespace board_test
