// vantrel --all and --each: several boards served at once, each with its own lines, files and
// result, boards that arrive and leave while --each runs, and the summary.
#include "several_boards.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>

#include "process.h"
#include "usb/board_selector.h"

namespace board_test {
namespace {

// The lines of each board, by the port path that begins them, without it; lines of no board
// go under "".
std::map<std::string, std::vector<std::string>> linesByBoard(const std::string& out) {
    std::map<std::string, std::vector<std::string>> boards;
    const std::regex prefixed(R"(([0-9]+-[0-9.]+): (.*))");
    for (const std::string& line : linesOf(out)) {
        std::smatch match;
        if (std::regex_match(line, match, prefixed)) {
            boards[match[1]].push_back(match[2]);
        } else {
            boards[""].push_back(line);
        }
    }
    return boards;
}

// The last of `lines`, or nothing.
std::string lastOf(const std::vector<std::string>& lines) {
    return lines.empty() ? "" : lines.back();
}

std::vector<std::string> backupsIn(const BoardRun& run) {
    std::vector<std::string> backups;
    for (const std::string& name : run.work.names()) {
        if (name.starts_with("saved_eeprom_image")) backups.push_back(name);
    }
    return backups;
}

// Boards 1 and 3 are programmed; board 2 stalls on its second EEPROM block and fails alone.
// Every board's lines carry its port path, a progress line stands for the row of dots, every
// board ends with its result line, and each backup is a file of the board's own.
TEST(SeveralBoards, AllServesEveryBoardAtOnceAndOneFailingStopsNoOther) {
    BoardRun run;
    const Bytes image = pattern(256, 9);
    run.work.write("new.hex", toIntelHex(image));
    const std::string second_write_block =
        std::to_string(firmwareBootstrapLog().size() + partProbeTransfers() + 4 + 1 + 2);
    for (const char* name : {"1", "2", "3"}) {
        setContents(run, name, pattern(256, static_cast<uint8_t>(name[0])));
    }
    const auto result =
        run.run(joined({board24LC02(run, "04B4:8613", "1"),
                        board24LC02(run, "0925:3881", "2", {"--fail-at", second_write_block + ":stall"}),
                        board24LC02(run, "2A0E:0020", "3")}),
                {"--all", "-t", "24LC02", "-p", "new.hex"});

    EXPECT_EQ(result.exit_status, 5);
    EXPECT_EQ(result.err, "");
    auto boards = linesByBoard(result.out);
    EXPECT_EQ(boards[""],
              (std::vector<std::string>{"EEPROM is 24LC02 (256 bytes)", "EEPROM action is Program",
                                        "Served 3 boards: 2 OK, 1 failed (board 2 at 1-2, 0925:3881)",
                                        "Error: 1 of 3 boards failed"}));
    EXPECT_EQ(lastOf(boards["1-1"]), "04B4:8613 programmed from new.hex: OK");
    EXPECT_EQ(lastOf(boards["1-3"]), "2A0E:0020 programmed from new.hex: OK");
    EXPECT_EQ(lastOf(boards["1-2"]),
              "0925:3881 programmed from new.hex: Error: libusb_control_transfer() failed, send failed (USB "
              "error = -9)");
    for (const char* port : {"1-1", "1-3"}) {
        const auto& lines = boards[port];
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Programming 100% (4 of 4 blocks)"), lines.end())
            << port;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "Completed Programming"), lines.end()) << port;
    }
    EXPECT_EQ(result.out.find(".."), std::string::npos) << "no row of dots";

    EXPECT_EQ(contentsOf(run, "1"), image);
    EXPECT_EQ(contentsOf(run, "3"), image);
    Bytes partly = pattern(256, '2');
    std::copy(image.begin() + 64, image.begin() + 128, partly.begin() + 64);
    EXPECT_EQ(contentsOf(run, "2"), partly) << "the first block written (block 1: block 0 goes last) went in "
                                               "before the stall";

    const std::vector<std::string> backups = backupsIn(run);
    ASSERT_EQ(backups.size(), 3u);
    for (int board = 1; board <= 3; board++) {
        const std::string port = "1-" + std::to_string(board);
        SCOPED_TRACE(port);
        const std::regex name("saved_eeprom_image\\." + port + "\\.[0-9]{8}-[0-9]{6}\\.hex");
        const auto backup = std::find_if(backups.begin(), backups.end(), [&](const std::string& file) {
            return std::regex_match(file, name);
        });
        ASSERT_NE(backup, backups.end());
        EXPECT_EQ(run.work.read(*backup), toIntelHex(pattern(256, static_cast<uint8_t>('0' + board))));
    }
}

TEST(SeveralBoards, AllReadsEachBoardIntoAFileNamedByItsPort) {
    BoardRun run;
    setContents(run, "1", pattern(256, 1));
    setContents(run, "2", pattern(256, 2));
    const auto result = run.run(
        joined({board24LC02(run, "04B4:8613", "1"), board24LC02(run, "0925:3881", "2", {"--port", "1-4.2"})}),
        {"--all", "-t", "24LC02", "-r", "out.hex"});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(lastOf(linesByBoard(result.out)[""]), "Served 2 boards: 2 OK, 0 failed");
    EXPECT_EQ(run.work.read("out.1-1.hex"), toIntelHex(pattern(256, 1)));
    EXPECT_EQ(run.work.read("out.1-4.2.hex"), toIntelHex(pattern(256, 2)));
    EXPECT_FALSE(run.work.exists("out.hex"));
}

// Without -t each board is served with the part it holds, and says which it found.
TEST(SeveralBoards, AllWithoutATypeServesEachBoardWithItsOwnPart) {
    BoardRun run;
    setContents(run, "1", pattern(256, 1));
    setContents(run, "2", pattern(16384, 2));
    const auto result = run.run(joined({board24LC02(run, "04B4:8613", "1"),
                                        {"--board", "0925:3881", "--eeprom-type", "24LC128", "--eeprom",
                                         (run.board / "2.bin").string()}}),
                                {"--all", "-r", "out.hex"});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    auto boards = linesByBoard(result.out);
    EXPECT_EQ(boards[""].front(), "EEPROM action is Read");
    EXPECT_NE(std::ranges::find(boards["1-1"], "EEPROM found: 24LC02 (256 bytes, one-byte address)"),
              boards["1-1"].end())
        << result.out;
    EXPECT_NE(
        std::ranges::find(boards["1-2"], "EEPROM found: 24LC128 or M24128 (16384 bytes, two-byte address)"),
        boards["1-2"].end())
        << result.out;
    EXPECT_EQ(run.work.read("out.1-1.hex"), toIntelHex(pattern(256, 1)));
    EXPECT_EQ(run.work.read("out.1-2.hex"), toIntelHex(pattern(16384, 2)));
}

// The board that may not be opened fails with the advice that a single run gives, on its lines.
// Several boards' outputs are files beside the name given; a name that is no such file is refused
// before any board hears a request, and nothing is created beside it.
TEST(SeveralBoards, AReadOutputThatIsNoFileToNameBesideIsRefused) {
    const struct {
        const char* mode;
        const char* output;
        std::string error;
    } cases[] = {
        {"--all", "/dev/null",
         "Error: Each board's -r output is a file beside '/dev/null', a device or FIFO\n"},
        {"--each", "/dev/stdout",
         "Error: Each board's -r output is a file beside '/dev/stdout', standard output\n"},
        {"--all", "fifo.hex",
         "Error: Each board's -r output is a file beside 'fifo.hex', a device or FIFO\n"},
        {"--all", "folder", "Error: Each board's -r output is a file beside 'folder', a folder\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        BoardRun run;
        setContents(run, "1", pattern(256, 1));
        ASSERT_EQ(mkfifo((run.work / "fifo.hex").c_str(), 0600), 0);
        std::filesystem::create_directory(run.work / "folder");
        const auto files_before = run.work.names();

        // --count, so that a run that takes the name ends.
        std::vector<std::string> args{c.mode, "-t", "24LC02", "-r", c.output};
        if (std::string(c.mode) == "--each") args.insert(args.begin() + 1, {"--count", "1"});
        const auto result = run.run(board24LC02(run, "04B4:8613", "1"), args);
        std::filesystem::remove(std::string(c.output) + ".1-1");

        EXPECT_NE(result.exit_status, 0);
        EXPECT_EQ(result.out,
                  "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Read\n" + c.error +
                      "Hint: with --all and --each give a file name such as out.hex; each board's "
                      "output then goes to out.<port>.hex\n");
        EXPECT_TRUE(result.log.empty());
        EXPECT_EQ(run.work.names(), files_before);
    }
}

TEST(SeveralBoards, AllNamesTheAccessTroubleOfTheBoardThatFails) {
    BoardRun run;
    setContents(run, "1", pattern(256, 1));
    setContents(run, "2", pattern(256, 2));
    run.work.write("same.hex", toIntelHex(pattern(256, 1)));
    const auto result = run.run(joined({board24LC02(run, "04B4:8613", "1"),
                                        board24LC02(run, "0925:3881", "2", {"--fail-open", "EACCES"})}),
                                {"--all", "-t", "24LC02", "-v", "same.hex"});
    EXPECT_EQ(result.exit_status, 4);
    auto boards = linesByBoard(result.out);
    EXPECT_EQ(lastOf(boards["1-1"]), "04B4:8613 verified against same.hex: OK");
    EXPECT_EQ(boards["1-2"],
              (std::vector<std::string>{
                  "Hint: no write access to /dev/bus/usb/001/003; install the udev rule "
                  "70-fx2-eeprom-tools.rules (see 'man vantrel') and replug the board, or run as root",
                  "0925:3881 verified against same.hex: Error: libusb_open() failed, rc = "
                  "(-3):LIBUSB_ERROR_ACCESS",
              }));
    EXPECT_EQ(lastOf(boards[""]), "Error: 1 of 2 boards failed");
}

TEST(SeveralBoards, AllWithoutABoardIsAnError) {
    BoardRun run;
    const auto result = run.run({"--board", "1D50:608C"}, {"--all", "-t", "24LC02", "-v", "new.hex"});
    EXPECT_EQ(result.exit_status, 4);
    EXPECT_EQ(
        result.out,
        std::string("EEPROM is 24LC02 (256 bytes)\nEEPROM action is Verify\nError: No devices found\n") +
            NO_BOARD_ADVICE + "\n");
}

// vantrel in the background of a shell under fx2sim with a control FIFO; `driver` runs
// alongside it, with $CTL the FIFO, $OUT vantrel's standard output so far, $LOG the transfer log,
// $VANTREL the program, $VANTREL_PID its process, and the shell function await (below).
struct AlongsideRun {
    int exit_status;
    std::string out;
    std::string err;
    std::vector<std::string> log;
};

// `await CONDITION` waits until the shell condition holds, and gives up when vantrel has ended.
const std::string AWAIT =
    "await() { until eval \"$1\"; do kill -0 $VANTREL_PID 2>/dev/null || return 1; sleep 0.02; done; }\n";

AlongsideRun runAlongside(const BoardRun& run, const std::vector<std::string>& sim_options,
                          const std::vector<std::string>& vantrel_args, const std::string& driver) {
    const std::string ctl = (run.board / "control").string();
    const std::string out = (run.board / "vantrel.out").string();
    const std::string log = (run.board / "transfers.log").string();
    std::vector<std::string> argv{FX2SIM_PATH, "--cpu=8051"};
    argv.insert(argv.end(), sim_options.begin(), sim_options.end());
    argv.insert(argv.end(), {"--log", log, "--control", ctl, "--", "/bin/sh", "-c",
                             "CTL='" + ctl + "' OUT='" + out + "' LOG='" + log +
                                 "' VANTREL=\"$1\"\n\"$@\" > \"$OUT\" & VANTREL_PID=$!\n" + AWAIT + driver +
                                 "\nwait $VANTREL_PID",
                             "sh", run.vantrel});
    argv.insert(argv.end(), vantrel_args.begin(), vantrel_args.end());
    const auto process =
        test_support::runProcess(argv, {.cwd = run.work.path(), .env = {}, .stdin_data = {}});
    AlongsideRun result{process.exit_status, test_support::readFile(out), process.err, {}};
    for (const std::string& line : linesOf(test_support::readFile(log))) {
        result.log.push_back(line.substr(line.find(' ') + 1));
    }
    return result;
}

// Board 1 is there at the start and is pulled out while it is being programmed; board 2 arrives
// while that runs and is programmed all the same; board 1 plugged in again is served again.
TEST(SeveralBoards, EachServesArrivalsAndABoardAgainAfterItCameBack) {
    BoardRun run;
    const Bytes image = pattern(256, 7);
    run.work.write("new.hex", toIntelHex(image));
    setContents(run, "1", pattern(256, 1));
    setContents(run, "2", pattern(256, 2));
    const std::string third_write_block =
        std::to_string(firmwareBootstrapLog().size() + partProbeTransfers() + 4 + 1 + 3);
    const std::string driver =
        "await 'grep -q \"^1-1: \" \"$OUT\"' || exit\n"
        "echo 'add 2' > \"$CTL\"\n"
        "await 'grep -q \"^1-1: .*: Error\" \"$OUT\"' || exit\n"
        // A fresh look at the bus (vantrel --list under the same testbed) shows it gone.
        "await '! \"$VANTREL\" --list | grep -q \"^1-1 \"' || exit\n"
        "echo 'add 1' > \"$CTL\"";
    const auto result =
        runAlongside(run,
                     joined({board24LC02(run, "04B4:8613", "1", {"--fail-at", third_write_block + ":unplug"}),
                             board24LC02(run, "0925:3881", "2", {"--unplugged"})}),
                     {"--each", "--count", "3", "-t", "24LC02", "-p", "new.hex"}, driver);

    EXPECT_EQ(result.exit_status, 5);
    auto boards = linesByBoard(result.out);
    std::vector<std::string> results;
    for (const auto& [port, lines] : boards) {
        for (const std::string& line : lines) {
            // Either code a host gives a transfer that the board's leaving ends.
            static const std::regex unplug_code("USB error = -(4|1)\\)");
            if (line.find(" programmed from ") != std::string::npos) {
                results.push_back(port + " " +
                                  std::regex_replace(line, unplug_code, "USB error = <unplugged>)"));
            }
        }
    }
    std::sort(results.begin(), results.end());
    EXPECT_EQ(results, (std::vector<std::string>{
                           "1-1 04B4:8613 programmed from new.hex: Error: libusb_control_transfer() failed, "
                           "send failed (USB error = <unplugged>)",
                           "1-1 04B4:8613 programmed from new.hex: OK",
                           "1-2 0925:3881 programmed from new.hex: OK",
                       }))
        << result.out;
    EXPECT_EQ(
        std::count(boards["1-1"].begin(), boards["1-1"].end(), "The board was unplugged during the transfer"),
        1)
        << result.out;
    EXPECT_EQ(lastOf(boards[""]), "Error: 1 of 3 boards failed");
    ASSERT_GE(boards[""].size(), 2u);
    EXPECT_EQ(boards[""][boards[""].size() - 2],
              "Served 3 boards: 2 OK, 1 failed (board 1 at 1-1, 04B4:8613)");
    EXPECT_EQ(contentsOf(run, "1"), image);
    EXPECT_EQ(contentsOf(run, "2"), image);
    EXPECT_EQ(backupsIn(run).size(), 3u);
}

// A board that stays is served once; SIGTERM (or Ctrl-C) ends the wait for more with the summary.
TEST(SeveralBoards, EachServesABoardOnceWhileItStaysAndEndsOnASignal) {
    BoardRun run;
    setContents(run, "1", pattern(256, 1));
    run.work.write("same.hex", toIntelHex(pattern(256, 1)));
    const std::string driver =
        "await 'grep -q \"^1-1: .*: OK\" \"$OUT\"' || exit\n"
        "sleep 1\n"
        "kill -TERM $VANTREL_PID";
    const auto result = runAlongside(run, board24LC02(run, "04B4:8613", "1"),
                                     {"--each", "-t", "24LC02", "-v", "same.hex"}, driver);
    EXPECT_EQ(result.exit_status, 0) << result.out;
    auto boards = linesByBoard(result.out);
    EXPECT_EQ(lastOf(boards["1-1"]), "04B4:8613 verified against same.hex: OK");
    EXPECT_EQ(lastOf(boards[""]), "Served 1 board: 1 OK, 0 failed");
    EXPECT_EQ(std::count(result.log.begin(), result.log.end(), "1 40 A0 E600 0000 0001 OK 01"), 1)
        << "the firmware went to the board once";
}

}  // namespace
}  // namespace board_test

namespace board_test {
namespace {

// A stop ends every board's run between two blocks, and each board's error names the backup of
// its own, also in full on a line of its own since the error line is cut at 99 characters.
TEST(SeveralBoards, AStopEndsEveryBoardAndEachNamesItsOwnBackup) {
    BoardRun run;
    const Bytes image = pattern(16384, 9);
    run.work.write("new.hex", toIntelHex(image));
    std::vector<std::vector<std::string>> options;
    for (const char* name : {"1", "2"}) {
        setContents(run, name, pattern(16384, static_cast<uint8_t>(name[0])));
        options.push_back({"--board", "04B4:8613", "--eeprom-type", "24LC128", "--eeprom",
                           (run.board / (std::string(name) + ".bin")).string()});
    }
    const std::string driver =
        "await 'grep -q \"^1-1: Programming 25%\" \"$OUT\" && grep -q \"^1-2: Programming 25%\" \"$OUT\"' || "
        "exit\n"
        "kill -TERM $VANTREL_PID";
    const auto result =
        runAlongside(run, joined(options), {"--all", "-t", "24LC128", "-p", "new.hex"}, driver);

    EXPECT_EQ(result.exit_status, 7);
    auto boards = linesByBoard(result.out);
    EXPECT_EQ(lastOf(boards[""]), "Error: 2 of 2 boards failed");
    const std::vector<std::string> backups = backupsIn(run);
    ASSERT_EQ(backups.size(), 2u);
    for (const std::string port : {"1-1", "1-2"}) {
        SCOPED_TRACE(port);
        const auto backup = std::find_if(backups.begin(), backups.end(), [&](const std::string& name) {
            return name.starts_with("saved_eeprom_image." + port + ".");
        });
        ASSERT_NE(backup, backups.end());
        const auto& lines = boards[port];
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[lines.size() - 2], "The old EEPROM contents are in " + *backup);
        const std::string stopped =
            "04B4:8613 programmed from new.hex: Error: Stopped by SIGTERM; EEPROM partly "
            "written, old contents in ";
        ASSERT_TRUE(lines.back().starts_with(stopped)) << lines.back();
        EXPECT_TRUE(backup->starts_with(lines.back().substr(stopped.size())))
            << "the cut error names this board's backup: " << lines.back();
        EXPECT_EQ(run.work.read(*backup), toIntelHex(pattern(16384, static_cast<uint8_t>(port[2]))));
    }
}

// A board read twice by --each through one port (a tray of boards reads so): each read is a file
// of its own, and the result line names it; the first at the port keeps the port's name.
TEST(SeveralBoards, EachKeepsEveryReadAtOnePort) {
    BoardRun run;
    setContents(run, "1", pattern(256, 1));
    const std::string driver =
        "await 'grep -q \"^1-1: .*: OK\" \"$OUT\"' || exit\n"
        "echo 'remove 1' > \"$CTL\"\n"
        "echo 'add 1' > \"$CTL\"";
    const auto result = runAlongside(run, board24LC02(run, "04B4:8613", "1"),
                                     {"--each", "--count", "2", "-t", "24LC02", "-r", "out.hex"}, driver);

    EXPECT_EQ(result.exit_status, 0) << result.out;
    auto boards = linesByBoard(result.out);
    std::vector<std::string> results;
    for (const std::string& line : boards["1-1"]) {
        if (line.find(" read into ") != std::string::npos) results.push_back(line);
    }
    EXPECT_EQ(results, (std::vector<std::string>{"04B4:8613 read into out.1-1.hex: OK",
                                                 "04B4:8613 read into out.1-1.1.hex: OK"}))
        << result.out;
    EXPECT_EQ(run.work.read("out.1-1.hex"), toIntelHex(pattern(256, 1)));
    EXPECT_EQ(run.work.read("out.1-1.1.hex"), toIntelHex(pattern(256, 1)));
}

}  // namespace
}  // namespace board_test
