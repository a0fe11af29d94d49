#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/board.h"
#include "board_requests.h"
#include "temp_dir.h"

namespace fx2sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

using test_support::in;
using test_support::load;
using test_support::out;
using test_support::VENDOR_IN;

void startFirmware(Board& board) {
    load(board, {0x02, 0x01, 0x00});
}

// A board whose EEPROM requests our C++ firmware model answers.
BoardConfig modelBoard(const char* part = "24LC128") {
    BoardConfig config;
    config.eeprom_part = findEepromPart(part);
    config.runs_firmware = false;
    return config;
}

// The EEPROM requests belong to our firmware, so they work only after a load into RAM while
// the CPU was held and a release after it.
TEST(BoardFirmwareGate, EepromRequestsAnswerOnlyOnceLoadedFirmwareRuns) {
    enum Step { Hold, Release, LoadRam };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        bool answers;
    };
    const Case cases[] = {
        {"power-up", {}, false},
        {"released without a load", {Hold, Release}, false},
        {"loaded while running", {LoadRam, Hold, Release}, false},
        {"loaded but still held", {Hold, LoadRam}, false},
        {"loaded and released", {Hold, LoadRam, Release}, true},
        {"held again afterwards", {Hold, LoadRam, Release, Hold}, false},
        {"released again later", {Hold, LoadRam, Release, Hold, Release}, true},
    };
    for (const Case& c : cases) {
        for (std::uint8_t request : {std::uint8_t{0xA2}, std::uint8_t{0xA9}}) {
            Board board{modelBoard()};
            for (Step step : c.steps) {
                const Bytes data = step == Hold ? Bytes{0x01} : step == Release ? Bytes{0x00} : Bytes{0x12};
                ASSERT_EQ(out(board, 0xA0, step == LoadRam ? 0x0000 : 0xE600, data).result,
                          TransferResult::Ok);
            }
            const auto read = in(board, request, 0, 64);
            const auto write = out(board, request, 0, {0x55});
            const auto expected = c.answers ? TransferResult::Ok : TransferResult::Stall;
            EXPECT_EQ(read.result, expected) << c.name << " request " << int(request);
            EXPECT_EQ(write.result, expected) << c.name << " request " << int(request);
        }
    }
}

// The chip serves 0xA0 itself, the same whether the CPU or the firmware model runs.
TEST(BoardChip, RamAndCpucsThroughRequestA0) {
    for (const bool runs_firmware : {true, false}) {
        BoardConfig config;
        config.runs_firmware = runs_firmware;
        Board board{config};
        Bytes block(64);
        for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 3);
        EXPECT_EQ(out(board, 0xA0, 0x3FC0, block).result, TransferResult::Ok);
        EXPECT_EQ(in(board, 0xA0, 0x3FC0, 64).data, block);
        EXPECT_EQ(in(board, 0xA0, 0x3FC8, 2).data, (Bytes{24, 27}));

        EXPECT_EQ(in(board, 0xA0, 0xE600, 1).data, Bytes{0x00}) << "the CPU runs at power-up";
        out(board, 0xA0, 0xE600, {0x01});
        EXPECT_EQ(in(board, 0xA0, 0xE600, 1).data, Bytes{0x01});

        struct Stalled {
            const char* name;
            std::uint8_t request_type;
            std::uint8_t request;
            std::uint16_t value;
            std::uint16_t length;
        };
        const Stalled stalled[] = {
            {"block running past the end of RAM", VENDOR_IN, 0xA0, 0x3FC1, 64},
            {"address above RAM", VENDOR_IN, 0xA0, 0x4000, 1},
            {"register beside CPUCS", VENDOR_IN, 0xA0, 0xE601, 1},
            {"two bytes at CPUCS", VENDOR_IN, 0xA0, 0xE600, 2},
            {"standard request type", 0x80, 0xA0, 0x0000, 1},
        };
        for (const Stalled& s : stalled) {
            const auto outcome = in(board, s.request, s.value, s.length, s.request_type);
            EXPECT_EQ(outcome.result, TransferResult::Stall) << s.name;
            EXPECT_TRUE(outcome.data.empty()) << s.name;
        }
    }
}

TEST(BoardChip, ReadBackOfOneAddressComesInverted) {
    BoardConfig config;
    config.corrupted_readback_address = 0x0041;
    Board board{config};
    out(board, 0xA0, 0x0040, {0x10, 0x20, 0x30});
    EXPECT_EQ(in(board, 0xA0, 0x0040, 3).data, (Bytes{0x10, 0xDF, 0x30}));
    EXPECT_EQ(in(board, 0xA0, 0x0000, 64).data, Bytes(64, 0x00)) << "other blocks read back true";
}

TEST(BoardFirmware, EachPartAnswersItsOwnRequestAndReadsCdForTheOther) {
    struct Case {
        const char* part;
        std::uint8_t own;
        std::uint8_t other;
        std::uint16_t address;
    };
    const Case cases[] = {
        {"24LC01", 0xA2, 0xA9, 0x0040},
        {"24LC04", 0xA2, 0xA9, 0x01C0},
        {"24LC64", 0xA9, 0xA2, 0x1FC0},
        {"M24128", 0xA9, 0xA2, 0x3FC0},
    };
    for (const Case& c : cases) {
        Board board{modelBoard(c.part)};
        startFirmware(board);
        const Bytes data{0x01, 0x02, 0x03, 0x04};
        EXPECT_EQ(out(board, c.own, c.address, data).result, TransferResult::Ok) << c.part;
        EXPECT_EQ(in(board, c.own, c.address, 4).data, data) << c.part;
        EXPECT_EQ(in(board, c.own, c.address + 4, 2).data, (Bytes{0xFF, 0xFF})) << c.part;

        const auto wrong_read = in(board, c.other, c.address, 4);
        EXPECT_EQ(wrong_read.result, TransferResult::Ok) << c.part;
        EXPECT_EQ(wrong_read.data, Bytes(4, 0xCD)) << c.part;
        EXPECT_EQ(out(board, c.other, c.address, {0xEE, 0xEE}).result, TransferResult::Ok) << c.part;
        EXPECT_EQ(in(board, c.own, c.address, 4).data, data) << c.part << ": the wrong kind stored something";
    }
}

TEST(BoardFirmware, AddressesWrapAtThePartSize) {
    Board board{modelBoard("24LC01")};
    startFirmware(board);
    out(board, 0xA2, 0x007E, {0xA1, 0xA2, 0xA3});
    EXPECT_EQ(in(board, 0xA2, 0x0000, 1).data, Bytes{0xA3});
    EXPECT_EQ(in(board, 0xA2, 0x007F, 2).data, (Bytes{0xA2, 0xA3}));
}

TEST(BoardFirmware, IgnoredWritesAreAcknowledgedButNotStored) {
    BoardConfig config = modelBoard();
    config.eeprom_writes_ignored = true;
    Board board{config};
    startFirmware(board);
    EXPECT_EQ(out(board, 0xA9, 0x0000, {0x00, 0x11}).result, TransferResult::Ok);
    EXPECT_EQ(in(board, 0xA9, 0x0000, 2).data, (Bytes{0xFF, 0xFF}));
}

// With nothing on the I2C bus a read gets no answer and a write no acknowledge.
TEST(BoardFirmware, WithoutEepromReadsGiveCdAndWritesStall) {
    BoardConfig config = modelBoard();
    config.eeprom_present = false;
    Board board{config};
    startFirmware(board);
    for (std::uint8_t request : {std::uint8_t{0xA2}, std::uint8_t{0xA9}}) {
        EXPECT_EQ(in(board, request, 0x0000, 3).data, Bytes(3, 0xCD));
        EXPECT_EQ(out(board, request, 0x0000, {0x01}).result, TransferResult::Stall);
    }
}

// Transfers are counted from 1 on the board, whatever their kind; only the Nth is hit.
TEST(BoardFailureInjection, NthTransferEndsAsToldAndTheNextIsServed) {
    struct Case {
        TransferResult kind;
        Bytes ram_after;  // RAM 0x0000..0x0003 after the faulty write
    };
    const Case cases[] = {
        {TransferResult::Stall, {0, 0, 0, 0}},
        {TransferResult::Timeout, {0, 0, 0, 0}},
        {TransferResult::Short, {0xA, 0xB, 0xC, 0}},
    };
    for (const Case& c : cases) {
        BoardConfig config;
        config.failure = InjectedFailure{2, c.kind};
        Board board{config};
        const Bytes data{0xA, 0xB, 0xC, 0xD};
        EXPECT_EQ(in(board, 0xA0, 0x0000, 4).result, TransferResult::Ok);
        const auto faulty = out(board, 0xA0, 0x0000, data);
        EXPECT_EQ(faulty.result, c.kind);
        EXPECT_EQ(faulty.data.size(), c.kind == TransferResult::Short ? 3u : 0u);
        EXPECT_EQ(in(board, 0xA0, 0x0000, 4).data, c.ram_after);
        EXPECT_EQ(out(board, 0xA0, 0x0000, data).result, TransferResult::Ok);
        EXPECT_EQ(in(board, 0xA0, 0x0000, 4).data, data);
    }

    BoardConfig config;
    config.failure = InjectedFailure{1, TransferResult::Short};
    Board board{config};
    const auto short_read = in(board, 0xA0, 0x0000, 64);
    EXPECT_EQ(short_read.result, TransferResult::Short);
    EXPECT_EQ(short_read.data.size(), 63u);
}

TEST(BoardEepromFile, LoadsPadsRefusesOversizeAndSavesThePartSize) {
    test_support::TempDir dir;
    BoardConfig config = modelBoard("24LC01");
    config.eeprom_file = dir / "eeprom.bin";

    {
        Board missing{config};
        missing.saveEeprom();
        EXPECT_EQ(dir.read("eeprom.bin"), std::string(128, '\xFF'));
    }

    dir.write("eeprom.bin", "AB");
    {
        Board board{config};
        startFirmware(board);
        EXPECT_EQ(in(board, 0xA2, 0x0000, 3).data, (Bytes{'A', 'B', 0xFF}));
        out(board, 0xA2, 0x007F, {'Z'});
        board.saveEeprom();
    }
    EXPECT_EQ(dir.read("eeprom.bin"), "AB" + std::string(125, '\xFF') + "Z");
    EXPECT_FALSE(dir.exists("eeprom.bin.fx2sim-tmp"));

    dir.write("eeprom.bin", std::string(129, 'x'));
    EXPECT_THROW(Board{config}, std::runtime_error);
    EXPECT_EQ(dir.read("eeprom.bin"), std::string(129, 'x'));
}

}  // namespace
}  // namespace fx2sim
