// Failures once the board is open, in this process (PipeRun): a firmware that reads back wrong,
// an output file that cannot be created.
#include <gtest/gtest.h>

#include "pipe_run.h"

namespace board_test {
namespace {

const char* const READ_HEADING = "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Read\n";
const char* const FOUND_LINE = "Found PID = 0x8613, VID = 0x04B4, 'Cypress evaluation board'\n";

TEST(BoardFailures, FirmwareThatReadsBackWrongIsNeverStarted) {
    PipeRun run;
    auto options = run.boardOptions("24LC02");
    options.insert(options.end(), {"--ram-readback-differs", "0041"});

    const auto result = run.run(options, {"-t", "24LC02", "-r", "out.hex"});

    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.out, std::string(READ_HEADING) + FOUND_LINE +
                              "Firmware verify failed\nError: Firmware verify failed\n");
    // The whole image goes out and comes back, one byte inverted; the CPU is never released.
    const Bytes image = firmwareImage(Firmware::Own);
    Bytes read_back = image;
    read_back[0x41] = static_cast<uint8_t>(~read_back[0x41]);
    std::vector<std::string> expected_log{"1 40 A0 E600 0000 0001 OK 01"};
    for (const auto& blocks : {blockLogLines(0x40, 0xA0, image), blockLogLines(0xC0, 0xA0, read_back)}) {
        expected_log.insert(expected_log.end(), blocks.begin(), blocks.end());
    }
    EXPECT_EQ(result.log, expected_log);
    EXPECT_FALSE(run.work.exists("out.hex"));
    EXPECT_TRUE(run.work.exists("Vend_Ax.cpp"));
}

TEST(BoardFailures, OutputFileThatCannotBeCreatedStopsBeforeTheDump) {
    PipeRun run;
    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-r", "no_such_dir/out.hex"});
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_EQ(result.out,
              std::string(READ_HEADING) + FOUND_LINE +
                  "Firmware download OK\nError: Unable to open hex file for saving 'no_such_dir/out.hex'\n"
                  "Reason: No such file or directory.\n");
}

}  // namespace
}  // namespace board_test
