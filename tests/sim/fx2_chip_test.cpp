// The emulated FX2 running small test programs (programs/*.asm): requests reach the firmware
// through endpoint 0 and INT2, the I2C controller through INT3, the clock follows the executed
// cycles, and faults and silent firmware leave requests unanswered.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/board.h"
#include "board_requests.h"
#include "chip_programs.h"
#include "temp_dir.h"

namespace fx2sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test_support::in;
using test_support::load;
using test_support::out;

Bytes counting(std::uint8_t first, std::size_t count) {
    Bytes bytes(count);
    for (std::size_t i = 0; i < count; ++i) bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

class ChipRunningFirmware : public ::testing::Test {
protected:
    ChipRunningFirmware()
        : board(BoardConfig{},
                BoardServices{1, nullptr, [this](const std::string& line) { reports.push_back(line); }}) {}

    std::vector<std::string> reports;
    Board board;
};

TEST_F(ChipRunningFirmware, VendorRequestsReachTheFirmwareThroughSudavAndTheAutovector) {
    load(board, program("ep0_requests"));
    // IN: one short packet, one full one, and two packets of which the second is short.
    for (const std::uint16_t length : {1, 64, 100}) {
        const auto pattern = in(board, 0xB0, 0x0010, length);
        EXPECT_EQ(pattern.result, TransferResult::Ok) << length;
        EXPECT_EQ(pattern.data, counting(0x10, length)) << length;
    }
    // OUT in two packets, read back from both.
    const Bytes sent = counting(0x80, 100);
    const auto stored = out(board, 0xB1, 0, sent);
    EXPECT_EQ(stored.result, TransferResult::Ok);
    EXPECT_EQ(stored.data, sent);
    EXPECT_EQ(in(board, 0xB2, 0, 64).data, counting(0x80, 64));
    EXPECT_EQ(in(board, 0xB2, 64, 36).data, counting(0x80 + 64, 36));

    EXPECT_EQ(in(board, 0xC3, 0, 8).result, TransferResult::Stall)
        << "the firmware stalls what it does not know";
    EXPECT_EQ(out(board, 0xB4, 0, {1, 2}).result, TransferResult::Stall);
    EXPECT_EQ(in(board, 0xB0, 0x0020, 4).data, counting(0x20, 4)) << "a stall ends only its own transfer";
    // With USBCS.RENUM clear the chip answers a standard request itself.
    const auto status = in(board, 0x00, 0, 2, 0x80);
    EXPECT_EQ(status.result, TransferResult::Ok);
    EXPECT_EQ(status.data, (Bytes{0, 0}));
    EXPECT_TRUE(reports.empty()) << reports.front();
}

TEST_F(ChipRunningFirmware, StartUpEndsWhenTheFirmwareIdles) {
    load(board, program("ep0_requests"));
    // It spins on a jump to itself after a few dozen cycles, long before the 100 ms the host waits.
    EXPECT_LT(board.now(), milliseconds(1));
    const SimTime before = board.now();
    EXPECT_EQ(in(board, 0xB0, 0, 1).result, TransferResult::Ok);
    EXPECT_GT(board.now(), before);
}

// Every cycle takes 4 clocks: the same work takes four times as long at 12 MHz as at 48 MHz.
TEST_F(ChipRunningFirmware, CpucsClockSpeedScalesTheTimeOfEveryCycle) {
    load(board, program("ep0_requests"));
    auto delayTime = [this](std::uint8_t clkspd) {
        EXPECT_EQ(out(board, 0xB6, static_cast<std::uint16_t>(clkspd << 3), {}).result, TransferResult::Ok);
        EXPECT_EQ(out(board, 0xB5, 4, {}).result, TransferResult::Ok);
        const SimTime start = board.now();
        EXPECT_EQ(out(board, 0xB5, 4, {}).result, TransferResult::Ok);
        return board.now() - start;
    };
    const SimTime at_12mhz = delayTime(0);
    const SimTime at_24mhz = delayTime(1);
    const SimTime at_48mhz = delayTime(2);
    EXPECT_EQ(at_12mhz, 2 * at_24mhz);
    EXPECT_EQ(at_12mhz, 4 * at_48mhz);
    // 4 x 256 DJNZ of 3 cycles each dominate: at 12 MHz one cycle is 1/3 microsecond.
    EXPECT_GT(at_12mhz, milliseconds(1));
    EXPECT_LT(at_12mhz, milliseconds(2));
}

// The control byte goes out with a START; the I2C interrupt answers with I2CS as it found it.
// Its ID bits say what the boot loader found at power-up: ID0 a part at 0x50, ID1 one at 0x51.
TEST(ChipI2c, ControlByteFromTheFirmwareIsAcknowledgedByThePartThatAnswersThere) {
    constexpr AddressPins DECODED = AddressPins::Decoded;
    constexpr AddressPins IGNORED = AddressPins::Ignored;
    struct Case {
        const char* name;
        const char* part;
        AddressPins pins;
        bool present;
        std::uint8_t control_byte;
        std::uint8_t i2cs;  // DONE, ACK, ID1/ID0
    };
    const Case cases[] = {
        {"large part at 0x51", "24LC128", DECODED, true, 0xA2, 0x13},
        {"nothing at 0x50 beside a large part", "24LC128", DECODED, true, 0xA0, 0x11},
        {"small part at 0x50", "24LC02", DECODED, true, 0xA0, 0x0B},
        {"read address of a small part", "24LC02", DECODED, true, 0xA1, 0x0B},
        {"nothing at 0x51 beside a 24LC02 that decodes its pins", "24LC02", DECODED, true, 0xA2, 0x09},
        {"a 24LC02 that ignores its pins at 0x51", "24LC02", IGNORED, true, 0xA2, 0x0B},
        {"a 24LC01 that ignores its pins at 0x57", "24LC01", IGNORED, true, 0xAE, 0x0B},
        {"24LC04 upper half at 0x51", "24LC04", DECODED, true, 0xA2, 0x0B},
        {"no EEPROM at all", "24LC128", DECODED, false, 0xA2, 0x01},
    };
    for (const Case& c : cases) {
        BoardConfig config;
        config.eeprom_part = findEepromPart(c.part);
        config.address_pins = c.pins;
        config.eeprom_present = c.present;
        Board board{config};
        load(board, program("ep0_requests"));
        const SimTime start = board.now();
        const auto answer = in(board, 0xB7, c.control_byte, 1);
        EXPECT_EQ(answer.result, TransferResult::Ok) << c.name;
        EXPECT_EQ(answer.data, Bytes{c.i2cs}) << c.name;
        // START and nine bits at 100 kHz (100 us), plus some 150 cycles of firmware at 12 MHz.
        const SimTime i2c_time = 10 * TICKS_PER_SECOND / 100'000;
        EXPECT_GE(answer.completed_at - start, i2c_time) << c.name;
        EXPECT_LT(answer.completed_at - start, 2 * i2c_time) << c.name;
    }
}

// The boot loader finds its EEPROM by the acknowledge alone: a blank part (first byte 0xFF, no
// valid boot record) leaves the same ID bits as one that holds a C0 record.
TEST(ChipI2c, BootLoaderFindsAPartWhateverItsFirstByte) {
    for (const auto& [part, id] :
         {std::pair{"24LC01", std::uint8_t{0x08}}, std::pair{"24LC64", std::uint8_t{0x10}}}) {
        for (const Bytes& contents : {Bytes{}, Bytes{0xC0, 0xB4, 0x04, 0x13, 0x86, 0x01, 0x00, 0x00}}) {
            test_support::TempDir dir;
            dir.write("eeprom.bin", std::string(contents.begin(), contents.end()));
            BoardConfig config;
            config.eeprom_part = findEepromPart(part);
            config.eeprom_file = dir / "eeprom.bin";
            Board board{config};
            load(board, program("ep0_requests"));
            const auto answer = in(board, 0xB7, 0xB0, 1);  // an address nobody answers
            EXPECT_EQ(answer.data, Bytes{static_cast<std::uint8_t>(fx2::I2CS_DONE | id)})
                << part << (contents.empty() ? " blank" : " with a C0 record");
        }
    }
}

// A firmware that writes I2DAT twice without waiting for DONE: the controller is still sending
// the first byte, so the second is lost, as on the chip, and the part stores the first alone.
TEST(ChipI2c, ByteWrittenWithoutWaitingForDoneIsLost) {
    test_support::TempDir dir;
    BoardConfig config;
    config.eeprom_part = findEepromPart("24LC02");
    config.eeprom_file = dir / "eeprom.bin";
    Board board{config};
    load(board, program("i2c_back_to_back"));
    board.saveEeprom();
    const std::string saved = test_support::readFile(dir / "eeprom.bin");
    Bytes expected(256, 0xFF);
    expected[0x10] = 0x11;
    EXPECT_EQ(Bytes(saved.begin(), saved.end()), expected);
}

// A loop that only polls is not run round by round: the clock moves on over its rounds to the
// event. That must give what running them gives. The same wait, once in a loop that only polls
// (B8) and once in one of the same length that also counts (B9, which never comes round unchanged
// and so runs), ends at the same simulated time with the same answer; the trace shows that the
// first was skipped.
TEST(ChipI2c, SkippedSpinEndsWhereRunningItWould) {
    struct Run {
        TransferOutcome outcome;
        SimTime took;
        std::size_t traced_lines;
    };
    auto wait = [](std::uint8_t request, std::uint8_t control_byte) {
        test_support::TempDir dir;
        Run run;
        {
            InstructionTrace trace(dir / "trace.txt");
            Board board{BoardConfig{}, BoardServices{1, &trace, {}}};
            load(board, program("i2c_wait"));
            const std::string before = test_support::readFile(dir / "trace.txt");
            const SimTime start = board.now();
            run.outcome = in(board, request, control_byte, 1);
            run.took = run.outcome.completed_at - start;
            run.traced_lines = static_cast<std::size_t>(
                std::count(before.begin(), before.end(), '\n'));  // lines before the request
        }
        const std::string text = test_support::readFile(dir / "trace.txt");
        run.traced_lines =
            static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - run.traced_lines;
        return run;
    };
    for (const std::uint8_t control_byte : {0xA2, 0xA0}) {  // the 24LC128 there, nobody there
        const Run skipped = wait(0xB8, control_byte);
        const Run counted = wait(0xB9, control_byte);
        EXPECT_EQ(skipped.outcome.result, TransferResult::Ok);
        EXPECT_EQ(skipped.outcome.data, counted.outcome.data) << int(control_byte);
        EXPECT_EQ(skipped.took, counted.took) << int(control_byte);
        // START and nine bits at 100 kHz take 300 cycles at 12 MHz, some 37 rounds of the loop's
        // 8 cycles and 3 instructions; all but a few are left out of the skipped run.
        EXPECT_GT(counted.traced_lines, skipped.traced_lines + 3 * 30u);
    }
}

// A wait that counts its rounds down with DJNZ comes round the same but for its counter: the
// clock moves on over its rounds to the counter's end or the I2C event, whichever comes first.
// That must give what running every round gives: the same wait with the skip switched off ends
// at the same simulated time with the same answer (I2CS, and the count left), whether the
// counter runs out first (5 rounds) or the byte ends it (40 and 256 rounds); the trace shows the
// rounds that were skipped.
TEST(ChipI2c, SkippedCountedWaitEndsWhereRunningItWould) {
    struct Run {
        TransferOutcome outcome;
        SimTime took;
        std::size_t traced_lines;
    };
    auto wait = [](bool skip, std::uint8_t control_byte, std::uint8_t rounds) {
        test_support::TempDir dir;
        Run run;
        std::size_t before = 0;
        {
            InstructionTrace trace(dir / "trace.txt");
            BoardConfig config;
            config.skip_counted_waits = skip;
            Board board{config, BoardServices{1, &trace, {}}};
            load(board, program("i2c_wait"));
            const std::string text = test_support::readFile(dir / "trace.txt");
            before = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
            const SimTime start = board.now();
            run.outcome = in(board, 0xBA, static_cast<std::uint16_t>(rounds << 8 | control_byte), 2);
            run.took = run.outcome.completed_at - start;
        }
        const std::string text = test_support::readFile(dir / "trace.txt");
        run.traced_lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) - before;
        return run;
    };
    for (const std::uint8_t control_byte : {0xA2, 0xA0}) {  // the 24LC128 there, nobody there
        for (const unsigned rounds : {5u, 40u, 256u}) {
            SCOPED_TRACE(std::to_string(control_byte) + ", " + std::to_string(rounds) + " rounds");
            const Run skipped = wait(true, control_byte, static_cast<std::uint8_t>(rounds));
            const Run ran = wait(false, control_byte, static_cast<std::uint8_t>(rounds));
            ASSERT_EQ(ran.outcome.result, TransferResult::Ok);
            ASSERT_EQ(ran.outcome.data.size(), 2u);
            EXPECT_EQ(skipped.outcome.data, ran.outcome.data);
            EXPECT_EQ(skipped.took, ran.took);
            // DONE ends the longer waits with rounds to spare; the short one runs out.
            EXPECT_EQ((ran.outcome.data[0] & 0x01) != 0, rounds != 5);
            EXPECT_EQ(ran.outcome.data[1] == 0, rounds == 5);
            // Three instructions a round; all but a few rounds are left out of the skipped run.
            if (rounds != 5) {
                EXPECT_GT(ran.traced_lines, skipped.traced_lines + 3 * 20u);
            }
        }
    }
}

TEST_F(ChipRunningFirmware, FaultIsReportedOnceAndLeavesRequestsUnansweredUntilARestart) {
    struct Case {
        const char* program;
        const char* report;
    };
    const Case cases[] = {
        {"undefined_opcode",
         "board 1 (04B4:8613): the firmware stopped at 0x0003 on the undefined opcode 0xA5"},
        {"ram_overrun",
         "board 1 (04B4:8613): the firmware ran out of RAM: an instruction at 0x3FFF lies past 0x3FFF"},
    };
    for (const Case& c : cases) {
        reports.clear();
        load(board, program(c.program));
        ASSERT_EQ(reports, std::vector<std::string>{c.report});
        for (int attempt = 0; attempt < 2; ++attempt) {
            const SimTime start = board.now();
            const auto lost = in(board, 0xB0, 0, 4);
            EXPECT_EQ(lost.result, TransferResult::Timeout) << c.program;
            EXPECT_TRUE(lost.data.empty());
            EXPECT_EQ(lost.completed_at, start + milliseconds(500)) << "the host waits out its timeout";
        }
        EXPECT_EQ(reports.size(), 1u);
        // Held and released, the CPU starts again from 0 with the new image.
        load(board, program("ep0_requests"));
        EXPECT_EQ(in(board, 0xB0, 0x0040, 2).data, (Bytes{0x40, 0x41})) << c.program;
    }
}

TEST_F(ChipRunningFirmware, SilentFirmwareOrAHeldCpuLeavesTheRequestToTheHostsTimeout) {
    load(board, program("spin"));
    const SimTime start = board.now();
    EXPECT_EQ(out(board, 0xB1, 0, {1, 2, 3}).result, TransferResult::Timeout);
    EXPECT_EQ(board.now(), start + milliseconds(500));

    load(board, program("ep0_requests"));
    EXPECT_EQ(out(board, 0xA0, 0xE600, {0x01}).result, TransferResult::Ok);
    EXPECT_EQ(in(board, 0xB0, 0, 1).result, TransferResult::Timeout) << "nobody runs while the CPU is held";
    EXPECT_TRUE(reports.empty());
}

// Before the host first holds the CPU it runs the boot EEPROM's code, which is not ours.
TEST_F(ChipRunningFirmware, AtPowerUpVendorRequestsStall) {
    EXPECT_EQ(in(board, 0xB0, 0, 1).result, TransferResult::Stall);
    EXPECT_EQ(in(board, 0xA0, 0xE600, 1).data, Bytes{0x00});
}

}  // namespace
}  // namespace fx2sim
