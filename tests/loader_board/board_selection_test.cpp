// vantrel -d: one board chosen among several by its port path, BUS:ADDR or VID:PID, a board
// outside the table by its ids, and the choices that cannot be served.
#include <gtest/gtest.h>

#include <regex>

#include "several_boards.h"

namespace board_test {
namespace {

const char* const READ_HEADING = "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Read\n";

// Two boards, the second behind a hub: the hub takes address 2, the boards 3 and 4.
std::vector<std::string> twoBoards(const BoardRun& run) {
    setContents(run, "first", pattern(256, 1));
    setContents(run, "second", pattern(256, 2));
    return joined({board24LC02(run, "04B4:8613", "first"),
                   board24LC02(run, "0925:3881", "second", {"--port", "1-4.2"})});
}

TEST(BoardSelection, EachFormReadsTheChosenBoardAlone) {
    for (const char* which : {"1-4.2", "1:4", "001:004", "0925:3881"}) {
        SCOPED_TRACE(which);
        BoardRun run;
        const auto result = run.run(twoBoards(run), {"-d", which, "-t", "24LC02", "-r", "out.hex"});
        EXPECT_EQ(result.exit_status, 0) << result.out;
        EXPECT_EQ(result.out.substr(0, result.out.find("Firmware")),
                  std::string(READ_HEADING) + "Found PID = 0x3881, VID = 0x0925, 'Saleae Logic Analyser'\n");
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(run.work.read("out.hex"), toIntelHex(pattern(256, 2)));
        ASSERT_FALSE(result.log.empty());
        for (const std::string& line : result.log) {
            ASSERT_EQ(line.substr(0, 2), "2 ") << "only the chosen board hears a request";
        }
    }
}

// With its ids a device outside the table is served as an FX2, after a line that says so.
TEST(BoardSelection, ByItsIdsABoardOutsideTheTableIsServed) {
    BoardRun run;
    setContents(run, "clone", pattern(256, 3));
    const auto result =
        run.run(board24LC02(run, "1D50:608C", "clone"), {"-d", "1d50:608c", "-t", "24LC02", "-r", "out.hex"});
    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out.substr(0, result.out.find("Firmware")),
              std::string(READ_HEADING) + "1D50:608C at 1-1 is not in the table; serving it as an FX2\n" +
                  "Found PID = 0x608C, VID = 0x1D50, 'not in the table'\n");
    EXPECT_EQ(run.work.read("out.hex"), toIntelHex(pattern(256, 3)));
}

TEST(BoardSelection, ChoicesThatCannotBeServedAreRefusedBeforeAnyRequest) {
    const std::string HUB_HINT =
        "Hint: the boards behind a hub have port paths of their own; vantrel --list shows them\n";
    const std::string two_of_a_kind =
        "Error: Several devices found with ids 04B4:8613\n"
        "Hint: choose one by its port path:\n"
        "    1-1 (bus 1 address 2, 04B4:8613)\n"
        "    1-2 (bus 1 address 3, 04B4:8613)\n";
    const struct {
        const char* which;
        std::vector<std::string> second_board;
        std::string out;
        // 4: no board to serve; 2: the command line itself.
        int exit_status = 4;
    } cases[] = {
        {"04B4:8613", {"--board", "04B4:8613"}, std::string(READ_HEADING) + two_of_a_kind},
        {"1-3", {}, std::string(READ_HEADING) + "Error: No device found at port 1-3\n"},
        {"1:9", {}, std::string(READ_HEADING) + "Error: No device found at bus 1 address 9\n"},
        {"2A0E:0020", {}, std::string(READ_HEADING) + "Error: No device found with ids 2A0E:0020\n"},
        // A hub is never a board, whichever form names it: serving it would unbind its driver and
        // cut off every board behind it.
        {"1:2",
         {"--board", "0925:3881", "--port", "1-4.2"},
         std::string(READ_HEADING) +
             "Error: The device at bus 1 address 2 is a hub (05E3:0608), not a board\n" + HUB_HINT},
        {"05E3:0608",
         {"--board", "0925:3881", "--port", "1-4.2"},
         std::string(READ_HEADING) + "Error: The device with ids 05E3:0608 is a hub, not a board\n" +
             HUB_HINT},
        {"1-4",
         {"--board", "0925:3881", "--port", "1-4.2"},
         std::string(READ_HEADING) + "Error: The device at port 1-4 is a hub (05E3:0608), not a board\n" +
             HUB_HINT},
        {"1-2",
         {"--board", "1D50:608C"},
         std::string(READ_HEADING) +
             "Error: The device at port 1-2 is 1D50:608C, not a board of the table\n" +
             "Hint: choose it by -d 1D50:608C to serve it as an FX2 all the same\n"},
        // Refused with the command line, before the type line.
        {"1-x",
         {},
         "Error: Unknown board '1-x'\n"
         "Hint: -d takes a port path (1-4.2), BUS:ADDR in decimal (1:5) or VID:PID in hex (04B4:8613)\n",
         2},
        {"4B4:8613",
         {},
         "Error: Unknown board '4B4:8613'\nHint: -d takes a port path (1-4.2), BUS:ADDR in decimal (1:5) or "
         "VID:PID in hex (04B4:8613)\n",
         2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        BoardRun run;
        setContents(run, "first", pattern(256, 1));
        auto options = board24LC02(run, "04B4:8613", "first");
        options.insert(options.end(), c.second_board.begin(), c.second_board.end());
        const auto result = run.run(options, {"-d", c.which, "-t", "24LC02", "-r", "out.hex"});
        EXPECT_EQ(result.exit_status, c.exit_status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_TRUE(result.log.empty());
        EXPECT_EQ(run.work.names(), std::vector<std::string>{"Vend_Ax.hex"});
    }
}

// A chosen board's backup is a file of its own, named by port and time, and a second one in
// the same second never takes the first one's place; saved_eeprom_image.hex stays untouched.
TEST(BoardSelection, EveryBackupOfAChosenBoardIsAFileOfItsOwn) {
    BoardRun run;
    const Bytes first = pattern(256, 4);
    const Bytes second = pattern(256, 5);
    const Bytes third = pattern(256, 6);
    setContents(run, "board", first);
    run.work.write("second.hex", toIntelHex(second));
    run.work.write("third.hex", toIntelHex(third));
    run.work.write("saved_eeprom_image.hex", "a backup of another day");
    const auto options = board24LC02(run, "04B4:8613", "board", {"--port", "1-4.2"});

    std::vector<std::string> backups;
    for (const char* file : {"second.hex", "third.hex"}) {
        const auto result = run.run(options, {"-d", "1-4.2", "-t", "24LC02", "-p", file});
        ASSERT_EQ(result.exit_status, 0) << result.out;
        std::smatch saved;
        ASSERT_TRUE(std::regex_search(result.out, saved, std::regex(R"(\(saved to (\S+)\) :\n)")))
            << result.out;
        backups.push_back(saved[1]);
        EXPECT_EQ(result.out.find("Earlier backup kept"), std::string::npos);
    }
    EXPECT_EQ(contentsOf(run, "board"), third);
    const std::regex name(R"(saved_eeprom_image\.1-4\.2\.[0-9]{8}-[0-9]{6}(\.1)?\.hex)");
    ASSERT_EQ(backups.size(), 2u);
    EXPECT_NE(backups[0], backups[1]);
    for (const std::string& backup : backups) EXPECT_TRUE(std::regex_match(backup, name)) << backup;
    EXPECT_EQ(run.work.read(backups[0]), toIntelHex(first));
    EXPECT_EQ(run.work.read(backups[1]), toIntelHex(second));
    EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), "a backup of another day");
}

}  // namespace
}  // namespace board_test
