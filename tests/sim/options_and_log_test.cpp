#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "board/transfer_log.h"
#include "host/options.h"

namespace fx2sim {
namespace {

TEST(SimOptions, BoardsTakeTheOptionsThatFollowThem) {
    const SimOptions options = parseOptions({"--eeprom-type",
                                             "24LC02",
                                             "--eeprom",
                                             "a.bin",
                                             "--eeprom-address-pins",
                                             "decoded",
                                             "--board",
                                             "0925:3881",
                                             "--config",
                                             "0",
                                             "--fail-claim",
                                             "EBUSY",
                                             "--fail-at",
                                             "7:short",
                                             "--board",
                                             "2a0e:20",
                                             "--ram-readback-differs",
                                             "3fff",
                                             "--eeprom-writes-ignored",
                                             "--log",
                                             "x.log",
                                             "--",
                                             "cmd",
                                             "--board"});
    ASSERT_EQ(options.boards.size(), 3u);
    const BoardConfig& first = options.boards[0];
    EXPECT_EQ(first.vid, 0x04B4);
    EXPECT_EQ(first.pid, 0x8613);
    EXPECT_EQ(first.eeprom_part->name, "24LC02");
    EXPECT_EQ(first.eeprom_file, "a.bin");
    EXPECT_EQ(first.address_pins, AddressPins::Decoded);

    const BoardConfig& second = options.boards[1];
    EXPECT_EQ(second.vid, 0x0925);
    EXPECT_EQ(second.pid, 0x3881);
    EXPECT_EQ(second.eeprom_part->name, "24LC128");
    EXPECT_FALSE(second.eeprom_file);
    EXPECT_EQ(second.configuration, 0);
    EXPECT_EQ(second.claim_errno, EBUSY);
    ASSERT_TRUE(second.failure);
    EXPECT_EQ(second.failure->transfer_number, 7u);
    EXPECT_EQ(second.failure->result, TransferResult::Short);

    const BoardConfig& third = options.boards[2];
    EXPECT_EQ(third.vid, 0x2A0E);
    EXPECT_EQ(third.pid, 0x0020);
    EXPECT_EQ(third.configuration, 1);
    EXPECT_EQ(third.address_pins, AddressPins::Ignored) << "as Microchip's B parts";
    EXPECT_EQ(third.corrupted_readback_address, 0x3FFF);
    EXPECT_TRUE(third.eeprom_writes_ignored);
    EXPECT_FALSE(third.claim_errno);

    EXPECT_EQ(options.log_file, "x.log");
    EXPECT_EQ(options.command, (std::vector<std::string>{"cmd", "--board"}));
}

TEST(SimOptions, WithoutBoardOptionsOneDefaultBoardRunningItsFirmware) {
    const SimOptions options = parseOptions({"--", "cmd"});
    ASSERT_EQ(options.boards.size(), 1u);
    EXPECT_EQ(options.boards[0].vid, 0x04B4);
    EXPECT_EQ(options.boards[0].pid, 0x8613);
    EXPECT_EQ(options.boards[0].eeprom_part->name, "24LC128");
    EXPECT_FALSE(options.boards[0].failure);
    EXPECT_TRUE(options.boards[0].runs_firmware);
    EXPECT_TRUE(options.boards[0].eeprom_present);
    EXPECT_EQ(options.boards[0].write_cycle_ms, 5u);
    EXPECT_EQ(options.boards[0].port, "1-1");
    EXPECT_TRUE(options.boards[0].plugged_at_start);
    EXPECT_FALSE(options.trace_file);
    EXPECT_FALSE(options.control_fifo);
}

// A board without --port takes 1-N by its number, whatever the others were given.
TEST(SimOptions, BoardsArePluggedAtTheirPortsAtTheStartOrLater) {
    const SimOptions options = parseOptions(
        {"--port", "3-7.31", "--board", "0925:3881", "--unplugged", "--fail-at", "4:unplug", "--board",
         "2a0e:20", "--arrive-after=1500", "--port=1-1.2", "--control", "ctl", "--", "cmd"});
    ASSERT_EQ(options.boards.size(), 3u);
    EXPECT_EQ(options.boards[0].port, "3-7.31");
    EXPECT_TRUE(options.boards[0].plugged_at_start);
    EXPECT_EQ(options.boards[1].port, "1-2");
    EXPECT_FALSE(options.boards[1].plugged_at_start);
    EXPECT_FALSE(options.boards[1].arrive_after_ms);
    ASSERT_TRUE(options.boards[1].failure);
    EXPECT_EQ(options.boards[1].failure->transfer_number, 4u);
    EXPECT_EQ(options.boards[1].failure->result, TransferResult::Unplugged);
    EXPECT_EQ(options.boards[2].port, "1-1.2");
    EXPECT_FALSE(options.boards[2].plugged_at_start);
    EXPECT_EQ(options.boards[2].arrive_after_ms, 1500u);
    EXPECT_EQ(options.control_fifo, "ctl");
}

// --cpu holds for every board, wherever it stands; values may follow an '='.
TEST(SimOptions, CpuAppliesToAllBoardsAndValuesMayFollowAnEqualsSign) {
    const SimOptions options =
        parseOptions({"--no-eeprom", "--board=0925:3881", "--write-cycle-ms=12", "--eeprom-type=24LC04",
                      "--trace", "t.txt", "--cpu=model", "--log=x.log", "--", "cmd", "--cpu=8051"});
    ASSERT_EQ(options.boards.size(), 2u);
    EXPECT_FALSE(options.boards[0].eeprom_present);
    EXPECT_TRUE(options.boards[1].eeprom_present);
    EXPECT_EQ(options.boards[1].write_cycle_ms, 12u);
    EXPECT_EQ(options.boards[1].eeprom_part->name, "24LC04");
    EXPECT_EQ(options.boards[1].vid, 0x0925);
    for (const BoardConfig& board : options.boards) EXPECT_FALSE(board.runs_firmware);
    EXPECT_EQ(options.trace_file, "t.txt");
    EXPECT_EQ(options.log_file, "x.log");
    EXPECT_EQ(options.command, (std::vector<std::string>{"cmd", "--cpu=8051"}));
}

TEST(SimOptions, BadArgumentsAreRefusedWithTheirReason) {
    struct Case {
        std::vector<std::string> args;
        const char* reason;
    };
    const Case cases[] = {
        {{"cmd"}, "missing '--'"},
        {{"--"}, "no command"},
        {{"--board", "04B4", "--", "cmd"}, "VID:PID"},
        {{"--board", "04B4:86133", "--", "cmd"}, "VID:PID"},
        {{"--board", "g4B4:8613", "--", "cmd"}, "VID:PID"},
        {{"--eeprom-type", "24LC1025", "--", "cmd"}, "unknown EEPROM type '24LC1025'"},
        {{"--config", "256", "--", "cmd"}, "--config"},
        {{"--fail-claim", "EWHATEVER", "--", "cmd"}, "--fail-claim: unknown errno name"},
        {{"--fail-set-config", "EWHATEVER", "--", "cmd"}, "--fail-set-config: unknown errno name"},
        {{"--fail-open", "EBUSY", "--", "cmd"}, "--fail-open wants EACCES or ENXIO"},
        {{"--fail-at", "0:stall", "--", "cmd"}, "--fail-at"},
        {{"--fail-at", "3:crash", "--", "cmd"}, "--fail-at"},
        {{"--fail-at", "3", "--", "cmd"}, "--fail-at"},
        {{"--ram-readback-differs", "4000", "--", "cmd"}, "--ram-readback-differs"},
        {{"--log"}, "--log needs a value"},
        {{"--cpu=z80", "--", "cmd"}, "--cpu wants 8051 or model, not 'z80'"},
        {{"--write-cycle-ms", "1001", "--", "cmd"}, "--write-cycle-ms wants milliseconds from 0 to 1000"},
        {{"--write-cycle-ms=-1", "--", "cmd"}, "--write-cycle-ms"},
        {{"--no-eeprom=yes", "--", "cmd"}, "--no-eeprom takes no value"},
        {{"--eeprom", "a.bin", "--no-eeprom", "--", "cmd"},
         "--no-eeprom leaves no EEPROM for --eeprom 'a.bin'"},
        {{"--eeprom-type", "24LC02", "--eeprom-address-pins", "strapped", "--", "cmd"},
         "--eeprom-address-pins wants ignored or decoded, not 'strapped'"},
        // The part may come after the option: the check waits for the whole board.
        {{"--eeprom-address-pins", "decoded", "--eeprom-type", "24LC64", "--", "cmd"},
         "--eeprom-address-pins is for the parts with a one-byte word address (24LC01 24LC02 24LC04 "
         "24LC08 24LC16), "
         "not for the 24LC64"},
        {{"--eeprom-address-pins=ignored", "--", "cmd"}, "not for the 24LC128"},
        {{"--trace"}, "--trace needs a value"},
        {{"--port", "1", "--", "cmd"}, "--port wants a port path such as 1-2 or 1-4.2"},
        {{"--port", "0-1", "--", "cmd"}, "not '0-1'"},
        {{"--port", "256-1", "--", "cmd"}, "not '256-1'"},
        {{"--port", "1-32", "--", "cmd"}, "not '1-32'"},
        {{"--port", "1-0", "--", "cmd"}, "not '1-0'"},
        {{"--port", "1-02", "--", "cmd"}, "not '1-02'"},
        {{"--port", "1-2.", "--", "cmd"}, "not '1-2.'"},
        {{"--port", "1-1.2.3.4.5.6.7.8", "--", "cmd"}, "not '1-1.2.3.4.5.6.7.8'"},
        {{"--port", "usb1", "--", "cmd"}, "not 'usb1'"},
        {{"--board", "04B4:8613", "--board", "0925:3881", "--port", "1-1", "--", "cmd"},
         "boards 1 and 2 are both on port 1-1"},
        {{"--port", "1-3.1", "--board", "04B4:8613", "--board", "0925:3881", "--", "cmd"},
         "board 1 on port 1-3.1 would be behind board 3 on port 1-3, which is no hub"},
        {{"--unplugged=yes", "--", "cmd"}, "--unplugged takes no value"},
        {{"--arrive-after", "3600001", "--", "cmd"}, "--arrive-after wants milliseconds from 0 to 3600000"},
        {{"--arrive-after", "-5", "--", "cmd"}, "--arrive-after"},
        {{"--control", "--", "cmd"}, "missing '--'"},
        {{"--verbose", "--", "cmd"}, "unknown option '--verbose'"},
    };
    for (const Case& c : cases) {
        try {
            parseOptions(c.args);
            ADD_FAILURE() << "accepted: " << c.args[0];
        } catch (const OptionError& error) {
            EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
        }
    }
}

TEST(TransferLogLine, SimulatedTimeThenFixedWidthUpperCaseFieldsAndDataOnlyWhenBytesMoved) {
    struct Case {
        SetupPacket setup;
        TransferOutcome outcome;
        const char* line;
    };
    const Case cases[] = {
        {{0x40, 0xA0, 0xE600, 0, 1},
         {TransferResult::Ok, {0x01}, 0},
         "0.000000000 1 40 A0 E600 0000 0001 OK 01"},
        {{0xC0, 0xA9, 0x3FC0, 0, 4},
         {TransferResult::Ok, {0xab, 0x00, 0xff, 0x0c}, 240021},
         "0.005000437 1 C0 A9 3FC0 0000 0004 OK AB00FF0C"},
        {{0xC0, 0xA2, 0x0040, 0x12, 64},
         {TransferResult::Stall, {}, 3 * TICKS_PER_SECOND + 48},
         "3.000001000 1 C0 A2 0040 0012 0040 STALL"},
        {{0xC0, 0xA2, 0x0000, 0, 64},
         {TransferResult::Timeout, {}, 0},
         "0.000000000 1 C0 A2 0000 0000 0040 TIMEOUT"},
        {{0x40, 0xA0, 0x0000, 0, 2},
         {TransferResult::Short, {0x7E}, 0},
         "0.000000000 1 40 A0 0000 0000 0002 SHORT 7E"},
        {{0xC0, 0xA9, 0x0000, 0, 64},
         {TransferResult::Unplugged, {}, 24},
         "0.000000500 1 C0 A9 0000 0000 0040 UNPLUGGED"},
    };
    for (const Case& c : cases) EXPECT_EQ(formatTransferLine(1, c.setup, c.outcome), c.line);
    EXPECT_EQ(formatTransferLine(12, {0x40, 0xA0, 0, 0, 0}, {}), "0.000000000 12 40 A0 0000 0000 0000 OK");
    EXPECT_EQ(formatSetConfigurationLine(milliseconds(100), 2, 1), "0.100000000 2 SETCONFIG 1");
}

}  // namespace
}  // namespace fx2sim
