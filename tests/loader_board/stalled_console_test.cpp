// A console whose reader goes away or stops reading while boards are programmed: every board's
// outcome reaches standard error, and a stop signal ends the run whatever the console does.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "error/exit_status.h"
#include "process.h"
#include "several_boards.h"

namespace board_test {
namespace {

constexpr size_t SIZE = 16384;

// Two boards with a 24LC128 each, 1.bin and 2.bin, and new.hex to program them with.
std::vector<std::string> twoLargeBoards(const BoardRun& run) {
    std::vector<std::vector<std::string>> options;
    for (const char* name : {"1", "2"}) {
        setContents(run, name, pattern(SIZE, static_cast<uint8_t>(name[0])));
        options.push_back({"--board", "04B4:8613", "--eeprom-type", "24LC128", "--eeprom",
                           (run.board / (std::string(name) + ".bin")).string()});
    }
    run.work.write("new.hex", toIntelHex(pattern(SIZE, 9)));
    return joined(options);
}

size_t logged(const std::vector<std::string>& log, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

// Each board's backup holds its old contents, and standard error names the backup and the
// board's result.
void expectEachBoardAccountedFor(const BoardRun& run, const std::string& err) {
    for (const char* name : {"1", "2"}) {
        const std::string port = std::string("1-") + name;
        SCOPED_TRACE(port);
        const Bytes old_contents = pattern(SIZE, static_cast<uint8_t>(name[0]));
        std::smatch backup;
        ASSERT_TRUE(std::regex_search(
            err, backup, std::regex("(^|\n)" + port + ": The old EEPROM contents are in (\\S+)\n")))
            << err;
        EXPECT_EQ(run.work.read(backup[2].str()), toIntelHex(old_contents));
        EXPECT_TRUE(
            std::regex_search(err, std::regex("(^|\n)" + port + ": 04B4:8613 programmed from new.hex: ")))
            << err;
    }
}

// The console's reader leaves once both boards are programming: tee or head going away.
TEST(StalledConsole, EveryBoardsOutcomeReachesStandardErrorWhenTheConsoleGoesAway) {
    BoardRun run;
    const auto options = twoLargeBoards(run);
    const auto console = run.board / "console";
    const std::string prelude =
        "mkfifo '" + console.string() +
        "'\n(n=0; while IFS= read -r line; do case \"$line\" in *'Programming 25%'*) n=$((n+1)); "
        "[ $n -ge 2 ] && exit;; esac; done) < '" +
        console.string() + "' &\nexec > '" + console.string() + "'";

    const auto result = run.run(options, {"--all", "-t", "24LC128", "-p", "new.hex"}, prelude);

    EXPECT_EQ(result.exit_status, exitStatus(ErrorKind::Stopped));
    EXPECT_TRUE(result.err.ends_with("Error: 2 of 2 boards failed\n")) << result.err;
    EXPECT_NE(result.err.find("Served 2 boards: 0 OK, 2 failed"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("Error: Standard output lost; EEPROM partly written"), std::string::npos)
        << result.err;
    expectEachBoardAccountedFor(run, result.err);
}

// The console's reader stays but reads nothing (less at its first page, a stuck tee): the boards
// go on, and SIGTERM ends the run, whose outcomes go to standard error.
TEST(StalledConsole, AStopEndsARunWhoseConsoleTakesNothing) {
    for (const bool several : {true, false}) {
        SCOPED_TRACE(several ? "--all" : "one board");
        BoardRun run;
        const auto options = several ? twoLargeBoards(run) : run.boardOptions("24LC128");
        if (!several) {
            run.setEeprom(pattern(SIZE, 1));
            run.work.write("new.hex", toIntelHex(pattern(SIZE, 9)));
        }
        const auto console = run.board / "console";
        const auto reader = run.board / "reader.pid";
        const std::string prelude = "mkfifo '" + console.string() + "'\nsleep 1000 < '" + console.string() +
                                    "' &\necho $! > '" + reader.string() + "'\nexec > '" + console.string() +
                                    "'";
        std::optional<std::chrono::steady_clock::time_point> read;
        bool sent = false;
        const auto result = run.runActing(
            options,
            several ? std::vector<std::string>{"--all", "-t", "24LC128", "-p", "new.hex"}
                    : std::vector<std::string>{"-t", "24LC128", "-p", "new.hex"},
            [&](pid_t vantrel, const std::vector<std::string>& log) {
                // Both boards writing, or the one board reading back what it wrote; or a while
                // after every read before programming (the part's probe and the backup), for a
                // run that no longer gets so far.
                const size_t before = partProbeTransfers("24LC128") + SIZE / 64;
                const bool at_point = several ? logged(log, "1 40 A9") > 8 && logged(log, "2 40 A9") > 8
                                              : logged(log, "1 C0 A9") == before + SIZE / 64;
                const bool read_all =
                    several ? logged(log, "1 C0 A9") >= before && logged(log, "2 C0 A9") >= before
                            : logged(log, "1 C0 A9") >= before;
                if (read_all && !read) read = std::chrono::steady_clock::now();
                if (!at_point &&
                    !(read && std::chrono::steady_clock::now() - *read > std::chrono::seconds(5))) {
                    return false;
                }
                kill(vantrel, SIGTERM);
                return sent = true;
            },
            prelude);
        kill(std::stoi(run.board.read("reader.pid")), SIGKILL);

        ASSERT_TRUE(sent);
        if (several) {
            EXPECT_EQ(result.exit_status, exitStatus(ErrorKind::Stopped)) << result.err;
            EXPECT_TRUE(result.err.ends_with(" boards failed\n")) << result.err;
            EXPECT_NE(result.err.find("Stopped by SIGTERM"), std::string::npos) << result.err;
            expectEachBoardAccountedFor(run, result.err);
        } else {
            // Programmed and verified before the stop: the last line says so where it can be seen.
            EXPECT_EQ(result.exit_status, 0) << result.err;
            EXPECT_EQ(result.err, "Completed Programming\n");
            EXPECT_EQ(run.eeprom(), pattern(SIZE, 9));
        }
    }
}

}  // namespace
}  // namespace board_test
