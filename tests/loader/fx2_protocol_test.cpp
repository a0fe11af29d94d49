#include "fx2/fx2_protocol.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "recording_pipe.h"
#include "thrown_message.h"

namespace {

std::vector<uint8_t> counting(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
}

// wValue and length of every transfer, in order.
std::vector<std::pair<uint16_t, size_t>> blocks(const RecordingPipe& pipe) {
    std::vector<std::pair<uint16_t, size_t>> result;
    for (const auto& t : pipe.transfers) result.emplace_back(t.value, t.data.size());
    return result;
}

TEST(Fx2Protocol, RamWritesAreCutIntoEndpointZeroBlocksInAddressOrder) {
    const struct {
        uint16_t start;
        size_t length;
        std::vector<std::pair<uint16_t, size_t>> expected;
    } cases[] = {
        {0x0000, 100, {{0x0000, 64}, {0x0040, 36}}},
        {0x0000, 128, {{0x0000, 64}, {0x0040, 64}}},
        {0x0000, 0, {}},
        {0x0100, 1, {{0x0100, 1}}},
        // The 16-bit target address wraps as the chip's does.
        {0xFFE0, 64, {{0xFFE0, 64}}},
        {0xFFF0, 80, {{0xFFF0, 64}, {0x0030, 16}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        RecordingPipe pipe;
        CountingProgress progress;
        const std::vector<uint8_t> data = counting(c.length);
        downloadToTargetRam(pipe, c.start, data, progress);
        EXPECT_EQ(blocks(pipe), c.expected);
        std::vector<uint8_t> sent;
        for (const auto& t : pipe.transfers) {
            EXPECT_EQ(t.request_type, 0x40);
            EXPECT_EQ(t.request, 0xA0);
            EXPECT_EQ(t.index, 0);
            sent.insert(sent.end(), t.data.begin(), t.data.end());
        }
        EXPECT_EQ(sent, data);
        EXPECT_EQ(progress.between_blocks, c.expected.empty() ? 0u : c.expected.size() - 1);
    }
}

TEST(Fx2Protocol, CpuResetAndReleaseWriteOneByteToCpucs) {
    RecordingPipe pipe;
    resetProcessor(pipe);
    releaseProcessorReset(pipe);
    const std::vector<RecordingPipe::Transfer> expected = {{0x40, 0xA0, 0xE600, 0, {0x01}},
                                                           {0x40, 0xA0, 0xE600, 0, {0x00}}};
    EXPECT_EQ(pipe.transfers, expected);
}

// A pipe backed by 64 KiB of memory, read and written through one request code.
struct MemoryPipe : RecordingPipe {
    std::vector<uint8_t> memory = std::vector<uint8_t>(0x10000, 0xFF);
    void controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                         std::span<uint8_t> data) override {
        if (before_transfer) before_transfer(transfers.size());
        for (size_t i = 0; i < data.size(); i++) {
            uint8_t& cell = memory[(value + i) % memory.size()];
            if (request_type & 0x80) {
                data[i] = cell;
            } else {
                cell = data[i];
            }
        }
        record({request_type, request, value, index, {}}, data);
    }
};

// Sizes travel as size_t: a 64 KiB part goes out and comes back whole, not as an empty image.
TEST(Fx2Protocol, A64KiBImageGoesToTheEepromAndComesBackWhole) {
    MemoryPipe pipe;
    CountingProgress progress;
    const std::vector<uint8_t> image = counting(0x10000);
    downloadEepromChanges(pipe, std::vector<uint8_t>(0x10000, 0xFF), image, EepromRequest_Large, progress);
    // Every block but block 0 in order, then block 0 from byte 1, then its byte 0.
    EXPECT_EQ(pipe.transfers.size(), 1025u);
    EXPECT_EQ(pipe.transfers[1022].value, 0xFFC0);
    EXPECT_EQ(progress.blocks_written, 1024u);
    EXPECT_EQ(progress.writes_started, 1u);
    EXPECT_EQ(progress.writes_finished, 1u);
    EXPECT_EQ(pipe.memory, image);

    std::vector<uint8_t> back(0x10000, 0);
    uploadEepromFromTarget(pipe, back, EepromRequest_Large, progress);
    EXPECT_EQ(back, image);
    for (size_t i = 1025; i < pipe.transfers.size(); i++) {
        EXPECT_EQ(pipe.transfers[i].request_type, 0xC0);
        EXPECT_EQ(pipe.transfers[i].request, 0xA9);
    }
}

// The writes go out as ordered, one transfer each, a mark for each block that differed, and what
// the EEPROM holds afterwards is the new image.
TEST(Fx2Protocol, EepromChangesGoOutInTheirOrderWithAMarkPerChangedBlock) {
    MemoryPipe pipe;
    pipe.memory.assign(256, 0xFF);
    pipe.memory[0] = 0xC0;
    const std::vector<uint8_t> old_contents = pipe.memory;
    std::vector<uint8_t> image = old_contents;
    image[3] = 0x55;    // block 0, in the boot record
    image[130] = 0x66;  // block 2
    CountingProgress progress;
    downloadEepromChanges(pipe, old_contents, image, EepromRequest_Small, progress);
    ASSERT_EQ(pipe.transfers.size(), 4u);
    EXPECT_EQ(pipe.transfers[0].data, std::vector<uint8_t>{0xFF});
    EXPECT_EQ(pipe.transfers[1].value, 128);
    EXPECT_EQ(pipe.transfers[2].value, 1);
    EXPECT_EQ(pipe.transfers[3].data, std::vector<uint8_t>{0xC0});
    for (const auto& transfer : pipe.transfers) {
        EXPECT_EQ(transfer.request_type, 0x40);
        EXPECT_EQ(transfer.request, 0xA2);
    }
    EXPECT_EQ(progress.blocks_written, 2u);
    EXPECT_EQ(progress.between_blocks, 3u);
    EXPECT_EQ(progress.writes_started, 1u);
    EXPECT_EQ(progress.writes_finished, 1u);
    EXPECT_EQ(pipe.memory, image);
}

TEST(Fx2Protocol, FirmwareStartsOnlyAfterItReadsBackTheSame) {
    const std::vector<uint8_t> firmware = counting(301);
    for (const bool corrupt : {false, true}) {
        SCOPED_TRACE(corrupt);
        MemoryPipe pipe;
        if (corrupt) {
            // One RAM byte that reads back wrong.
            pipe.before_transfer = [&](size_t number) {
                if (number == 10) pipe.memory[0x12B] ^= 0xFF;
            };
        }
        CountingProgress progress;
        const std::string error = thrownMessage([&] { startFirmware(pipe, firmware, progress); });
        // Hold, five blocks out, five blocks back, and the release only when the check passed.
        ASSERT_EQ(pipe.transfers.size(), corrupt ? 11u : 12u);
        EXPECT_EQ(pipe.transfers.front().data, std::vector<uint8_t>{0x01});
        EXPECT_EQ(pipe.transfers[5].data.size(), 45u);
        EXPECT_EQ(pipe.transfers[10].request_type, 0xC0);
        EXPECT_EQ(progress.firmware_checks, std::vector<bool>{!corrupt});
        if (corrupt) {
            EXPECT_EQ(error, "Firmware verify failed");
            EXPECT_TRUE(pipe.settles_ms.empty());
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(pipe.transfers.back(), (RecordingPipe::Transfer{0x40, 0xA0, 0xE600, 0, {0x00}}));
            EXPECT_EQ(pipe.settles_ms, std::vector<int>{100});
        }
    }
}

}  // namespace
