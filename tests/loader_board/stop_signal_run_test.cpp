// A stop signal reaching the real program: its handling is set up by vantrel's own opening of
// the board, and libusb must have released the board and its context when the run ends. The
// cases of what a stop leaves at each moment run in this process (tests/loader_procedures).
#include <gtest/gtest.h>
#include <signal.h>

#include "board_run.h"

namespace board_test {
namespace {

TEST(StopSignalRun, TheRealProgramStopsBetweenTransfersAndReleasesTheBoard) {
    BoardRun run;
    const Bytes contents = pattern(16384, 1);
    run.setEeprom(contents);

    const auto result =
        run.runSignalled(run.boardOptions("24LC128"), {"-t", "24LC128", "-r", "out.hex"}, SIGINT,
                         [](const std::string& line) { return line.starts_with("1 C0 A9"); });

    ASSERT_TRUE(result.signal_sent);
    EXPECT_EQ(result.exit_status, 7);
    EXPECT_TRUE(result.out.ends_with("Firmware download OK\nError: Stopped by SIGINT; EEPROM unchanged\n"))
        << result.out;
    EXPECT_EQ(result.err, "") << "the board and libusb released";
    EXPECT_FALSE(run.work.exists("out.hex"));
    EXPECT_EQ(run.eeprom(), contents);
}

}  // namespace
}  // namespace board_test
