#include "fx2/fx2_protocol.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <algorithm>
#include <numeric>
#include <vector>

#include "recording_pipe.h"
#include "thrown_message.h"
#include "usb/usb_errors.h"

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
        // Hold, five blocks out, five blocks back, and the release and the wait for the firmware
        // only when the check passed.
        ASSERT_EQ(pipe.transfers.size(), corrupt ? 11u : 13u);
        EXPECT_EQ(pipe.transfers.front().data, std::vector<uint8_t>{0x01});
        EXPECT_EQ(pipe.transfers[5].data.size(), 45u);
        EXPECT_EQ(pipe.transfers[10].request_type, 0xC0);
        EXPECT_EQ(progress.firmware_checks, std::vector<bool>{!corrupt});
        if (corrupt) {
            EXPECT_EQ(error, "Firmware verify failed");
            EXPECT_TRUE(pipe.settles_ms.empty());
        } else {
            EXPECT_EQ(error, "");
            EXPECT_EQ(pipe.transfers[11], (RecordingPipe::Transfer{0x40, 0xA0, 0xE600, 0, {0x00}}));
            // This memory answers the identify request with firmware bytes, no signature: the
            // firmware is taken as one that does not know the request, and gets its 100 ms.
            EXPECT_EQ(pipe.transfers[12].request, 0xC6);
            EXPECT_EQ(pipe.settles_ms, std::vector<int>{100});
        }
    }
}

// A pipe whose transfers of request C6 end as `outcome` says: answered with `answer`, stalled,
// or failed in another way.
struct IdentifyPipe : RecordingPipe {
    enum class Outcome { Answer, Stall, Timeout, Gone } outcome = Outcome::Answer;
    std::vector<uint8_t> answer;
    void controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                         std::span<uint8_t> data) override {
        record({request_type, request, value, index, {}}, data);
        if (outcome == Outcome::Stall) throw controlTransferFailed(LIBUSB_ERROR_PIPE);
        if (outcome == Outcome::Timeout) throw controlTransferFailed(LIBUSB_ERROR_TIMEOUT);
        if (outcome == Outcome::Gone) throw controlTransferFailed(LIBUSB_ERROR_NO_DEVICE);
        std::copy_n(answer.begin(), std::min(answer.size(), data.size()), data.begin());
    }
};

const std::vector<uint8_t> IDENTITY = {0x45, 0x41, 0x01, 0x01, 0x00, 0x02,
                                       0x0A, 0x01, 0x08, 0x40, 0x04, 0x02};

TEST(FirmwareIdentify, TheAnswerIsReadAsItsLayoutSays) {
    IdentifyPipe pipe;
    pipe.answer = IDENTITY;
    const auto identity = identifyFirmware(pipe, true);
    ASSERT_TRUE(identity.has_value());
    EXPECT_EQ(*identity, (FirmwareIdentity{.layout = 1,
                                           .version_major = 1,
                                           .version_minor = 0,
                                           .boot_found_one_byte_address = false,
                                           .boot_found_two_byte_address = true,
                                           .acknowledging = 0x0A,
                                           .probe_failed = true,
                                           .small_page_size = 8,
                                           .large_page_size = 64,
                                           .i2c_khz = 400,
                                           .clock_choice = ClockChoice::Host}));
    // IN, request C6, wValue 1: probe again first; twelve bytes.
    ASSERT_EQ(pipe.transfers.size(), 1u);
    EXPECT_EQ(pipe.transfers[0].request_type, 0xC0);
    EXPECT_EQ(pipe.transfers[0].value, 0x0001);
    EXPECT_EQ(pipe.transfers[0].data.size(), 12u);
}

// A stall, a foreign signature or a layout before ours: a firmware that does not serve the
// request. Other failures are the pipe's errors.
TEST(FirmwareIdentify, AFirmwareThatDoesNotKnowTheRequestIsNotServedNotAnError) {
    std::vector<uint8_t> foreign = IDENTITY;
    foreign[1] = 0x42;
    std::vector<uint8_t> layout_zero = IDENTITY;
    layout_zero[2] = 0;
    for (const auto& answer : {foreign, layout_zero}) {
        IdentifyPipe pipe;
        pipe.answer = answer;
        EXPECT_FALSE(identifyFirmware(pipe).has_value());
    }
    IdentifyPipe stalling;
    stalling.outcome = IdentifyPipe::Outcome::Stall;
    EXPECT_FALSE(identifyFirmware(stalling).has_value());
    IdentifyPipe timing_out;
    timing_out.outcome = IdentifyPipe::Outcome::Timeout;
    EXPECT_EQ(thrownMessage([&] { identifyFirmware(timing_out); }),
              "libusb_control_transfer() failed, send failed (USB error = -7)\n");
}

// The wait after the start: our firmware's answer ends it at once; with any other outcome the
// firmware has the 100 ms pause that it has always had, and the run goes on.
TEST(FirmwareIdentify, TheWaitForTheFirmwareFallsBackToThePause) {
    const struct {
        IdentifyPipe::Outcome outcome;
        std::vector<uint8_t> answer;
        bool served;
    } cases[] = {
        {IdentifyPipe::Outcome::Answer, IDENTITY, true},
        {IdentifyPipe::Outcome::Answer, std::vector<uint8_t>(12, 0xFF), false},
        {IdentifyPipe::Outcome::Stall, {}, false},
        {IdentifyPipe::Outcome::Timeout, {}, false},
    };
    for (const auto& c : cases) {
        IdentifyPipe pipe;
        pipe.outcome = c.outcome;
        pipe.answer = c.answer;
        EXPECT_EQ(awaitFirmware(pipe).has_value(), c.served);
        EXPECT_EQ(pipe.settles_ms, c.served ? std::vector<int>{} : std::vector<int>{100});
        // Without the bus: wValue 0.
        ASSERT_EQ(pipe.transfers.size(), 1u);
        EXPECT_EQ(pipe.transfers[0].value, 0);
    }
    // A board that is gone is not waited for.
    IdentifyPipe gone;
    gone.outcome = IdentifyPipe::Outcome::Gone;
    EXPECT_EQ(thrownMessage([&] { awaitFirmware(gone); }),
              "libusb_control_transfer() failed, send failed (USB error = -4)\n");
    EXPECT_TRUE(gone.settles_ms.empty());
}

TEST(FirmwareIdentify, SettingsTravelInWValueWithoutDataStage) {
    IdentifyPipe pipe;
    setFirmwareSettings(pipe, 64, I2cClock::Fast);
    setFirmwareSettings(pipe, 0, I2cClock::Board);
    setFirmwareSettings(pipe, 128, I2cClock::Standard);
    const std::vector<RecordingPipe::Transfer> expected = {
        {0x40, 0xC6, 0x0440, 0, {}}, {0x40, 0xC6, 0x0000, 0, {}}, {0x40, 0xC6, 0x0180, 0, {}}};
    EXPECT_EQ(pipe.transfers, expected);
}

}  // namespace
