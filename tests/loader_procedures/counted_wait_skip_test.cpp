// The emulated FX2 skips the rounds of our firmware's counted I2C waits (DJNZ) to the next I2C
// event. A run of the firmware with the skip and one without must be the same run: every
// transfer of the start, the settings, a write and a read-back ends the same way at the same
// simulated time, and the EEPROM ends up the same.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board_expectations.h"
#include "fx2/firmware_identity.h"
#include "fx2/fx2_protocol.h"
#include "i2c/eeprom_parts.h"
#include "image/hex_image.h"
#include "sim_board_pipe.h"

namespace board_test {
namespace {

struct NoProgress : ProgressSink {
    void betweenBlocks() override {}
    void firmwareChecked(bool) override {}
    void eepromWriteStarted(uint32_t) override {}
    void eepromBlockWritten() override {}
    void eepromWriteFinished() override {}
};

struct Session {
    // Each transfer's log line with the board's time after it.
    std::vector<std::string> transfers;
    Bytes eeprom;
};

Session runSession(const char* part, bool present, bool fast, bool skip) {
    fx2sim::BoardConfig config;
    config.eeprom_part = fx2sim::findEepromPart(part);
    config.eeprom_present = present;
    config.skip_counted_waits = skip;
    SimBoardPipe pipe(config);
    Session session;
    pipe.after_transfer = [&](const std::string& line) {
        session.transfers.push_back(std::to_string(pipe.board().now()) + " " + line);
    };
    NoProgress progress;
    const Bytes firmware = firmwareImage(Firmware::Own);
    EXPECT_EQ(startFirmware(pipe, firmware, progress).has_value(), true);
    const fx2sim::EepromPart& shape = *config.eeprom_part;
    if (fast) setFirmwareSettings(pipe, static_cast<uint8_t>(shape.page_size), I2cClock::Fast);
    const auto request = static_cast<EepromRequest>(shape.request);
    const Bytes image = pattern(std::min<size_t>(shape.size, 1024), 3);
    // Old contents that differ from the image in every byte, so that every block is written.
    Bytes old_contents(image.size());
    std::transform(image.begin(), image.end(), old_contents.begin(), [](uint8_t b) { return uint8_t(~b); });
    if (present) downloadEepromChanges(pipe, old_contents, image, request, progress);
    Bytes back(image.size());
    uploadEepromFromTarget(pipe, back, request, progress);
    session.eeprom = back;
    return session;
}

TEST(CountedWaitSkip, OurFirmwareRunsTheSameWithAndWithoutIt) {
    const struct {
        const char* part;
        bool present;
        bool fast;
    } cases[] = {{"24LC02", true, false}, {"24LC128", true, true}, {"24LC64", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.part);
        const Session skipped = runSession(c.part, c.present, c.fast, true);
        const Session ran = runSession(c.part, c.present, c.fast, false);
        ASSERT_FALSE(ran.transfers.empty());
        EXPECT_EQ(skipped.transfers.size(), ran.transfers.size());
        const auto [differs, _] = std::mismatch(skipped.transfers.begin(), skipped.transfers.end(),
                                                ran.transfers.begin(), ran.transfers.end());
        EXPECT_TRUE(differs == skipped.transfers.end()) << "first difference: " << *differs;
        EXPECT_EQ(skipped.eeprom, ran.eeprom);
        EXPECT_EQ(ran.eeprom, c.present ? pattern(ran.eeprom.size(), 3) : Bytes(ran.eeprom.size(), 0xCD));
    }
}

}  // namespace
}  // namespace board_test
