// Writes that fail in ways that end a program by a signal unless it expects them: a file size
// limit (SIGXFSZ) and a console that goes away (SIGPIPE). vantrel treats both as write errors.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <fstream>

#include "board_run.h"
#include "process.h"

namespace board_test {
namespace {

// The signal at its default action for the runs of one test, as a shell gives it: vantrel gets
// the disposition of the test through the simulator.
class DefaultAction {
public:
    explicit DefaultAction(int signal) : signal_(signal) {
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigaction(signal_, &action, &earlier_);
    }
    ~DefaultAction() { sigaction(signal_, &earlier_, nullptr); }
    DefaultAction(const DefaultAction&) = delete;
    DefaultAction& operator=(const DefaultAction&) = delete;

private:
    int signal_;
    struct sigaction earlier_ {};
};

// 16 blocks of 512 bytes leave room for the fixture firmware's Vend_Ax.cpp but not for the HEX
// text of a 24LC128.
TEST(WriteFailures, AFileSizeLimitIsAWriteErrorThatLeavesNothingBehind) {
    const DefaultAction size_limit_kills(SIGXFSZ);
    const Bytes contents = pattern(16384, 1);
    const struct {
        const char* name;
        std::vector<std::string> args;
        const char* output;
    } cases[] = {
        {"backup", {"-t", "24LC128", "-p", "new.hex"}, "saved_eeprom_image.hex"},
        {"read", {"-t", "24LC128", "-r", "out.hex"}, "out.hex"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run(Firmware::LoaderFixture);
        run.setEeprom(contents);
        // An earlier backup with other contents would be kept under a numbered name.
        run.work.write(c.output, "the earlier file\n");
        run.work.write("new.hex", toIntelHex(pattern(16384, 2)));
        auto files_before = run.work.names();

        const auto result = run.run(run.boardOptions("24LC128"), c.args, "ulimit -f 16");

        EXPECT_EQ(result.exit_status, 3);
        EXPECT_TRUE(result.out.ends_with("Firmware download OK\nError: Failed to write hex file '" +
                                         std::string(c.output) + "' (File too large)\n"))
            << result.out;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(run.work.read(c.output), "the earlier file\n");
        files_before.push_back("Vend_Ax.cpp");
        std::sort(files_before.begin(), files_before.end());
        EXPECT_EQ(run.work.names(), files_before) << "no temporary file, no numbered link";
        EXPECT_FALSE(logHas(result.log, "1 40 A9"));
        EXPECT_EQ(run.eeprom(), contents);
    }
}

// The console is a pipe whose reader leaves after the first dots of "Programming": the run stops
// between two blocks as on a stop signal, and says so on standard error.
TEST(WriteFailures, AConsoleThatGoesAwayStopsProgrammingBetweenBlocks) {
    const DefaultAction closed_pipe_kills(SIGPIPE);
    constexpr size_t SIZE = 16384;
    const Bytes old_contents = pattern(SIZE, 1);
    const Bytes new_contents = pattern(SIZE, 2);
    BoardRun run;
    run.setEeprom(old_contents);
    run.work.write("new.hex", toIntelHex(new_contents));
    const std::string shown =
        "EEPROM is 24LC128 (16384 bytes)\nEEPROM action is Program\nFirmware download OK\n"
        "Original EEPROM contents (16384 bytes) (saved to saved_eeprom_image.hex) :\n" +
        dump(old_contents) + bootLines(old_contents) + newImageLines(new_contents) + "Programming\n...";
    const auto console = run.board / "console";
    const auto seen = run.board / "seen";
    const std::string prelude = "mkfifo '" + console.string() + "'\nhead -c " + std::to_string(shown.size()) +
                                " < '" + console.string() + "' > '" + seen.string() + "' &\nexec > '" +
                                console.string() + "'";

    const auto result = run.run(run.boardOptions("24LC128"), {"-t", "24LC128", "-p", "new.hex"}, prelude);

    EXPECT_EQ(result.exit_status, 7);
    EXPECT_EQ(result.err,
              "Error: Standard output lost; EEPROM partly written, old contents in saved_eeprom_image.hex\n"
              "Reason: Broken pipe.\n");
    EXPECT_EQ(test_support::readFile(seen), shown);
    const auto written =
        static_cast<size_t>(std::count_if(result.log.begin(), result.log.end(), [](const std::string& line) {
            return line.starts_with("1 40 A9");
        }));
    EXPECT_GE(written, 3u);
    EXPECT_LT(written, SIZE / 64);
    // Block 0 goes last: the blocks written are 1 to `written`.
    Bytes expected = old_contents;
    std::copy_n(new_contents.begin() + 64, written * 64, expected.begin() + 64);
    EXPECT_EQ(run.eeprom(), expected) << "the block in flight finished";
    EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), toIntelHex(old_contents));
}

// A stop signal after the console's reader has gone, while nothing is waiting to be shown: the
// stop message cannot go to standard output either, and goes to standard error.
TEST(WriteFailures, AStopAfterTheConsoleHasGoneIsReportedOnStandardError) {
    const DefaultAction closed_pipe_kills(SIGPIPE);
    const Bytes contents = pattern(16384, 1);
    BoardRun run;
    run.setEeprom(contents);
    run.work.write("new.hex", toIntelHex(contents));
    const std::string shown =
        "EEPROM is 24LC128 (16384 bytes)\nEEPROM action is Verify\nFirmware download OK\n";
    const auto console = run.board / "console";
    const auto reader_pid = run.board / "reader.pid";
    const std::string prelude = "mkfifo '" + console.string() + "'\nhead -c " + std::to_string(shown.size()) +
                                " < '" + console.string() + "' > /dev/null &\necho $! > '" +
                                reader_pid.string() + "'\nexec > '" + console.string() + "'";
    // Gone, or left unreaped by vantrel, which the shell became.
    const auto readerGone = [&] {
        std::ifstream stat("/proc/" + std::to_string(std::stoi(test_support::readFile(reader_pid))) +
                           "/stat");
        std::string pid, name, state;
        return !(stat >> pid >> name >> state) || state == "Z";
    };
    bool sent = false;

    const auto result = run.runActing(
        run.boardOptions("24LC128"), {"-t", "24LC128", "-v", "new.hex"},
        [&](pid_t vantrel, const std::vector<std::string>& log) {
            if (!logHas(log, "1 C0 A9") || !readerGone()) {
                return false;
            }
            kill(vantrel, SIGINT);
            return sent = true;
        },
        prelude);

    ASSERT_TRUE(sent);
    EXPECT_EQ(result.exit_status, 7);
    EXPECT_EQ(result.err, "Error: Stopped by SIGINT; EEPROM unchanged\n");
    EXPECT_EQ(run.eeprom(), contents);
}

}  // namespace
}  // namespace board_test
