// The board's identity comes from its boot EEPROM at every power-up, as on the chip: a C0 record
// that vantrel writes (--ids) shows at the next plug-in, and a board whose C2 firmware never answers is
// not on the bus until it boots without its EEPROM and gets a sound image.
#include <gtest/gtest.h>

#include "board_run.h"
#include "hex_record.h"
#include "program_image.h"

namespace board_test {
namespace {

const Bytes SALEAE_C0{0xC0, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x00};
const std::string SALEAE_LISTED =
    "1-1        bus 001 address 002  0925:3881  Saleae Logic Analyser        may open\n";

std::string hexFileOf(const Bytes& bytes) {
    return test_support::hexRecord(0, 0, bytes) + "\n:00000001FF\n";
}

Bytes erasedWith(const Bytes& head) {
    Bytes eeprom(16384, 0xFF);
    std::copy(head.begin(), head.end(), eeprom.begin());
    return eeprom;
}

TEST(BootRecord, NewIdsShowAtTheNextPowerUp) {
    BoardRun run;
    run.setEeprom(erasedWith({}));
    run.work.write("c0.hex", hexFileOf(SALEAE_C0));
    const auto sim = run.boardOptions("24LC128");
    ASSERT_EQ(run.run(sim, {"--list"}).out,
              "1-1        bus 001 address 002  04B4:8613  Cypress evaluation board     may open\n");
    const auto programmed = run.run(sim, {"-t", "24LC128", "--ids", "0925:3881"});
    ASSERT_EQ(programmed.exit_status, 0) << programmed.out;
    EXPECT_EQ(run.eeprom(), erasedWith(SALEAE_C0));
    // Each run of the simulator powers the board up afresh, as a replug does.
    EXPECT_EQ(run.run(sim, {"--list"}).out, SALEAE_LISTED);
    const auto verified = run.run(sim, {"-d", "0925:3881", "-t", "24LC128", "-v", "c0.hex"});
    EXPECT_EQ(verified.exit_status, 0) << verified.out;
    EXPECT_NE(verified.out.find("verified OK"), std::string::npos) << verified.out;
}

TEST(BootRecord, BoardWhoseC2FirmwareNeverAnswersIsRecoveredByBootingWithoutItsEeprom) {
    BoardRun run;
    // A C2 load of "SJMP $": the firmware starts, takes the standard requests and answers none.
    run.setEeprom(erasedWith({0xC2, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x80,
                              0xFE, 0x80, 0x01, 0xE6, 0x00, 0x00}));
    run.work.write("c0.hex", hexFileOf(SALEAE_C0));
    auto sim = run.boardOptions("24LC128");
    const auto stuck = run.run(sim, {"--list"});
    EXPECT_EQ(stuck.out, "No boards found\n");
    EXPECT_NE(stuck.err.find("fx2sim: board 1 at port 1-1 does not enumerate: its C2 firmware answered "
                             "GET_DESCRIPTOR (device) with no answer"),
              std::string::npos)
        << stuck.err;
    EXPECT_EQ(stuck.log, std::vector<std::string>{"1 80 06 0100 0000 0012 TIMEOUT"});

    std::vector<std::string> jumper_open = sim;
    jumper_open.push_back("--boot-without-eeprom");
    const auto recovered = run.run(jumper_open, {"-t", "24LC128", "-p", "c0.hex"});
    EXPECT_EQ(recovered.exit_status, 0) << recovered.out;
    EXPECT_EQ(run.eeprom(), erasedWith(SALEAE_C0));
    EXPECT_EQ(run.run(sim, {"--list"}).out, SALEAE_LISTED);
}

// A C2 image of `code` for RAM from 0, one record of at most 1023 bytes.
Bytes c2Image(const Bytes& code) {
    Bytes image{0xC2,
                0xB4,
                0x04,
                0x13,
                0x86,
                0x00,
                0x00,
                0x00,
                static_cast<std::uint8_t>(code.size() >> 8),
                static_cast<std::uint8_t>(code.size()),
                0x00,
                0x00};
    image.insert(image.end(), code.begin(), code.end());
    image.insert(image.end(), {0x80, 0x01, 0xE6, 0x00, 0x00});
    return image;
}

// RENUM is set on a board that a C2 image booted: vantrel's requests 0xA0 still reach the chip,
// and the EEPROM access firmware it loads answers the rest.
TEST(BootRecord, BoardOfAC2FirmwareIsListedUnderTheFirmwaresIdsAndServed) {
    BoardRun run;
    const Bytes eeprom = erasedWith(c2Image(test_support::programImage(TEST_PROGRAM_DIR "/descriptors.bin")));
    run.setEeprom(eeprom);
    const auto sim = run.boardOptions("24LC128");
    const auto listed = run.run(sim, {"--list"});
    EXPECT_EQ(listed.out, SALEAE_LISTED);
    EXPECT_EQ(listed.log.size(), 3u) << "the host read the descriptors from the firmware";
    const auto read = run.run(sim, {"-t", "24LC128", "-r", "out.hex"});
    EXPECT_EQ(read.exit_status, 0) << read.out;
    EXPECT_NE(read.out.find("Found PID = 0x3881, VID = 0x0925, 'Saleae Logic Analyser'"), std::string::npos)
        << read.out;
    EXPECT_EQ(run.eeprom(), eeprom);
}

}  // namespace
}  // namespace board_test
