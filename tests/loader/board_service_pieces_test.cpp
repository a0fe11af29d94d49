// The pieces of the board service, each on its own: which board a run serves, one board's lines
// among several, its progress, and its file names.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "error/exit_status.h"
#include "service/board_console.h"
#include "service/board_files.h"
#include "service/board_progress.h"
#include "text_console.h"
#include "thrown_message.h"
#include "usb/board_selector.h"

namespace {

AttachedDevice device(const std::string& port_path, uint8_t address, uint16_t vid, uint16_t pid) {
    return {nullptr, 1, address, port_path, {}, vid, pid, true};
}

const AttachedDevice SALEAE = device("1-1", 2, 0x0925, 0x3881);
const AttachedDevice CYPRESS = device("1-2", 3, 0x04B4, 0x8613);
const AttachedDevice FX1 = device("1-3", 4, 0x04B4, 0x6473);
const AttachedDevice OTHER = device("1-4", 5, 0x1D50, 0x608C);

// Without -d: the one board of the table, whatever else is on the bus.
TEST(BoardServicePieces, WithoutWordsTheRunServesTheOneBoardOfTheTable) {
    const ServiceableBoard board = theBoardOfTheTable({OTHER, FX1, SALEAE});
    EXPECT_EQ(board.device.port_path, "1-1");
    EXPECT_STREQ(board.description, "Saleae Logic Analyser");
    EXPECT_TRUE(board.in_table);

    const struct {
        std::vector<AttachedDevice> devices;
        const char* error;
    } refused[] = {
        {{}, "No devices found"},
        // Served with -d or --all, an FX1 at its default ids is no board of the table.
        {{OTHER, FX1}, "No devices found"},
        {{SALEAE, CYPRESS}, "Too many devices found"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.error);
        try {
            theBoardOfTheTable(c.devices);
            ADD_FAILURE() << "no error";
        } catch (const VantrelError& error) {
            EXPECT_STREQ(error.what(), c.error);
            EXPECT_EQ(exitStatus(error.kind()), 4);
        }
    }
    const std::vector<ServiceableBoard> serviceable = serviceableBoards({SALEAE, OTHER, FX1, CYPRESS});
    std::vector<std::string> ports;
    for (const ServiceableBoard& board : serviceable) ports.push_back(board.device.port_path);
    EXPECT_EQ(ports, (std::vector<std::string>{"1-1", "1-3", "1-2"}));
    EXPECT_STREQ(serviceable[1].description, NOT_IN_TABLE);
}

TEST(BoardServicePieces, ADashDChoiceSelectsOneDeviceOrSaysWhyNot) {
    const std::vector<AttachedDevice> bus{SALEAE, CYPRESS, OTHER, device("1-5", 6, 0x04B4, 0x8613)};
    const struct {
        const char* which;
        const char* port_path;  // null: refused with `error`
        const char* error;
    } cases[] = {
        {"1-1", "1-1", ""},
        {"001:002", "1-1", ""},
        {"0925:3881", "1-1", ""},
        // By its ids a device of another kind is served as an FX2; by its place it is refused.
        {"1d50:608c", "1-4", ""},
        {"1-4", nullptr, "The device at port 1-4 is 1D50:608C, not a board of the table"},
        {"04B4:8613", nullptr, "Several devices found with ids 04B4:8613"},
        {"1-9", nullptr, "No device found at port 1-9"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.which);
        const BoardSelector selector(c.which);
        EXPECT_EQ(selector.text(), c.which);
        if (c.port_path != nullptr) {
            EXPECT_EQ(selector.choose(bus).device.port_path, c.port_path);
        } else {
            EXPECT_EQ(thrownMessage([&] { selector.choose(bus); }), c.error);
        }
    }
    EXPECT_EQ(thrownMessage([] { BoardSelector("1-x"); }), "Unknown board '1-x'");
}

// Text that comes in pieces, from two boards at once, still reaches the shared console as whole
// lines, each with its board's prefix; standard error's text goes on as it is.
TEST(BoardServicePieces, EachBoardsConsoleWritesWholePrefixedLines) {
    TextConsole shared;
    {
        BoardConsole first(shared, "1-1: ");
        BoardConsole second(shared, "1-2: ");
        first.write("Firmware ");
        second.write("Firmware download OK\nProg");
        first.write("download OK\n");
        first.writeError("EEPROM Verify failed\n");
        second.line("the result");
        first.write("left without its end");
    }
    EXPECT_EQ(shared.out,
              "1-2: Firmware download OK\n"
              "1-1: Firmware download OK\n"
              "1-2: Prog\n"
              "1-2: the result\n"
              "1-1: left without its end\n");
    EXPECT_EQ(shared.err, "EEPROM Verify failed\n");

    // Eight boards' threads writing at once never mix within a line.
    TextConsole many;
    {
        std::vector<std::jthread> threads;
        for (int board = 0; board < 8; board++) {
            threads.emplace_back([&many, board] {
                BoardConsole out(many, std::to_string(board) + ": ");
                for (int i = 0; i < 200; i++) out.print("line %d of board %d\n", i, board);
            });
        }
    }
    const std::regex whole_line(R"(([0-7]): line [0-9]+ of board \1)");
    size_t lines = 0;
    for (size_t start = 0, end; (end = many.out.find('\n', start)) != std::string::npos; start = end + 1) {
        EXPECT_TRUE(std::regex_match(many.out.substr(start, end - start), whole_line));
        lines++;
    }
    EXPECT_EQ(lines, 8u * 200u);
}

// A line at each quarter of the write instead of a row of dots, and the run's stop check between
// two blocks.
TEST(BoardServicePieces, ABoardsProgressShowsQuartersAndAsksTheStopCheck) {
    TextConsole console;
    NeverStop never_stop;
    RunContext run(console, never_stop, RunFolder::workingDirectory());
    BoardProgress progress(run);
    progress.firmwareChecked(true);
    progress.eepromWriteStarted(6);
    for (int block = 0; block < 6; block++) progress.eepromBlockWritten();
    progress.eepromWriteFinished();
    EXPECT_EQ(console.out,
              "Firmware download OK\nProgramming\n"
              "Programming 25% (2 of 6 blocks)\n"
              "Programming 50% (3 of 6 blocks)\n"
              "Programming 75% (5 of 6 blocks)\n"
              "Programming 100% (6 of 6 blocks)\n");

    class Stopping : public StopCheck {
    public:
        const char* stopRequest() const override { return "SIGTERM"; }
    } stopping;
    RunContext stopped_run(console, stopping, RunFolder::workingDirectory());
    stopped_run.setStopOutcome("EEPROM partly written");
    BoardProgress stopped(stopped_run);
    EXPECT_EQ(thrownMessage([&] { stopped.betweenBlocks(); }), "Stopped by SIGTERM; EEPROM partly written");
}

TEST(BoardServicePieces, EachBoardsFilesHaveItsPortPathInTheirNames) {
    EXPECT_EQ(boardFileName("out.hex", "1-4.2"), "out.1-4.2.hex");
    EXPECT_EQ(boardFileName("images/out.hex", "2-1"), "images/out.2-1.hex");
    EXPECT_EQ(boardFileName("out", "1-1"), "out.1-1");
    EXPECT_TRUE(
        std::regex_match(boardBackupName("1-4.2", RunFolder::workingDirectory()),
                         std::regex(R"(saved_eeprom_image\.1-4\.2\.[0-9]{8}-[0-9]{6}(\.[0-9]+)?\.hex)")));
}

}  // namespace
