// What vantrel shows of the boot image, what it refuses to program, and the words that make a new
// one (--ids, --config, --c2) or run a firmware without touching the EEPROM (--run).
#include "boot_image.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "board/board.h"
#include "pipe_run.h"
#include "program_image.h"

namespace board_test {
namespace {

// These tests follow a boot image from the command line to the part: each puts known bytes in the
// EEPROM, runs the loader, then checks its text, its transfer log and the resulting bytes. The
// images come from fx2boot's encoder, from hand-written records or from the loader's own --ids and
// --c2. One test goes on to power up a separate emulated board from the programmed EEPROM file,
// and another checks that --run leaves the EEPROM alone.
const std::string WRITE_BLOCK = requestPrefix(0x40, 0xA9);
const std::string DESCRIPTORS_HEX = TEST_PROGRAM_DIR "/descriptors.ihx";

// Fills the rest with 0xFF, as in an erased part. The head must not be longer than size, since the
// copy has no bound of its own.
Bytes partWith(const Bytes& head, std::size_t size = 16384) {
    Bytes contents(size, 0xFF);
    std::copy(head.begin(), head.end(), contents.begin());
    return contents;
}

// Counts write requests of the large parts (0xA9), so it suits the 24LC128 here; writes to a small
// part go out as 0xA2 and would not be counted.
size_t writesLogged(const RunResult& result) {
    return static_cast<size_t>(
        std::count_if(result.log.begin(), result.log.end(),
                      [](const std::string& line) { return line.starts_with("1 40 A9"); }));
}

TEST(BootImage, ReadShowsTheBootImageAndQuietLeavesTheDumpOut) {
    const Bytes code = test_support::programImage(TEST_PROGRAM_DIR "/descriptors.bin");
    PipeRun run;
    // Config 0x41 sets two bits, 0x40 for disconnect and 0x01 for 400 kHz, and the expected line
    // names both.
    run.setEeprom(partWith(
        fx2boot::encodeC2({0x0925, 0x3881, 0x0001}, 0x41, std::vector<fx2boot::FirmwareSegment>{{0, code}})));
    const auto result = run.run(run.boardOptions("24LC128"), {"-q", "-t", "24LC128", "-r", "out.hex"});
    ASSERT_EQ(result.exit_status, 0) << result.out;
    EXPECT_TRUE(result.out.ends_with(
        "Original EEPROM contents (16384 bytes) (saved to out.hex) :\n"
        "Boot image: C2, 0925:3881 DID 0001, config 0x41: 400 kHz, disconnect; 1 segment, " +
        std::to_string(code.size()) + " bytes of firmware, then starts the CPU\n"))
        << result.out;
    // The first row of a dump starts with this address, so its absence shows that -q took effect.
    EXPECT_EQ(result.out.find("000000:"), std::string::npos) << "no dump";
}

TEST(BootImage, AnImageThatWouldNotBootIsRefusedBeforeTheBackupUnlessForced) {
    const struct {
        const char* name;
        Bytes image;
        std::string hint;
    } cases[] = {
        {"a C2 header and text",
         partWith({0xC2, 0xB4, 0x04, 0x13, 0x86, 0x01, 0x00, 0x00, 'n', 'e', 'w', ' '}),
         "Hint: record 1 at EEPROM 0x0008 has the length field 0x6E65: the boot loader takes at most 1023 "
         "bytes (10 bits); --force programs it anyway\n"},
        {"a C0 record held disconnected", partWith({0xC0, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x40}),
         "Hint: the configuration byte keeps the USB disconnected, and with a C0 record no firmware runs to "
         "connect it: the board would not enumerate; --force programs it anyway\n"},
    };
    // Both runs share one board: the refused one must leave the part blank, so that the forced one
    // starts from the same contents.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeRun run;
        const Bytes old_contents = partWith({});
        run.setEeprom(old_contents);
        run.work.write("new.hex", toIntelHex(c.image));
        const auto refused = run.run(run.boardOptions("24LC128"), {"-t", "24LC128", "-p", "new.hex"});
        EXPECT_EQ(refused.exit_status, 1);
        EXPECT_TRUE(
            refused.out.ends_with("Firmware download OK\n"
                                  "Error: Image 'new.hex' would leave a board that does not boot\n" +
                                  c.hint))
            << refused.out;
        // The refusal comes after the firmware download but before the backup, so neither a file
        // nor a write request may appear.
        EXPECT_FALSE(run.work.exists("saved_eeprom_image.hex"));
        EXPECT_EQ(writesLogged(refused), 0u);
        EXPECT_EQ(run.eeprom(), old_contents);

        const auto forced =
            run.run(run.boardOptions("24LC128"), {"--force", "-t", "24LC128", "-p", "new.hex"});
        EXPECT_EQ(forced.exit_status, 0) << forced.out;
        // --force lifts the refusal but not the message: the problem is still printed.
        EXPECT_NE(forced.out.find("New boot image problem: "), std::string::npos) << forced.out;
        EXPECT_EQ(run.eeprom(), c.image);
    }
}

TEST(BootImage, NewIdsGiveABlankPartAC0Record) {
    PipeRun run;
    run.setEeprom(partWith({}, 256));
    const auto result = run.run(run.boardOptions("24LC02"),
                                {"-q", "-t", "24LC02", "--ids", "0925:3881", "--config", "400kHz"});
    ASSERT_EQ(result.exit_status, 0) << result.out;
    // The ids are stored low byte first, so 0925 becomes 25 09 and 3881 becomes 81 38. The DID
    // left out is 0000, and 400kHz gives the last byte 01. These eight bytes all lie in the first
    // 64-byte block, hence the single dot below.
    EXPECT_EQ(run.eeprom(), partWith({0xC0, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x01}, 256));
    EXPECT_TRUE(
        result.out.ends_with("Boot image: none (first byte 0xFF): the board enumerates as 04B4:8613\n"
                             "New boot image: C0, 0925:3881 DID 0000, config 0x01: 400 kHz\n"
                             "Programming\n.\nNew EEPROM contents (256 bytes) (the old ones with new ids) "
                             ":\nCompleted Programming\n"))
        << result.out;
}

// A C2 image of the test firmware that enumerates: the board boots it at its next power-up and
// shows the firmware's own descriptors.
TEST(BootImage, C2ImageOfAFirmwareBootsTheBoard) {
    PipeRun run;
    run.setEeprom(partWith({}));
    const auto result = run.run(run.boardOptions("24LC128"),
                                {"-t", "24LC128", "--c2", DESCRIPTORS_HEX, "--ids", "1D50:608C:0102"});
    ASSERT_EQ(result.exit_status, 0) << result.out;
    // Decodes what is really in the part, so an error in writing would show here as well as one in
    // encoding.
    const fx2boot::BootImage image = fx2boot::decodeBootImage(run.eeprom());
    EXPECT_TRUE(image.bootable()) << image.problem;
    EXPECT_EQ(image.ids, (fx2boot::BootIds{0x1D50, 0x608C, 0x0102}));
    EXPECT_NE(result.out.find("New boot image: C2, 1D50:608C DID 0102, config 0x00; 3 segments"),
              std::string::npos)
        << result.out;
    // A new board on the same EEPROM file stands for the next power-up; it has to be made after
    // the run has written the file.
    fx2sim::BoardConfig config;
    config.eeprom_file = run.board / "eeprom.bin";
    const fx2sim::Enumeration found = fx2sim::Board(config).enumerate();
    ASSERT_TRUE(found.present) << found.absence;
    // 0x3881 is the firmware's own product id. The boot record says 0x608C, so this value shows
    // that the firmware was loaded and ran, not just that the record was read.
    EXPECT_EQ(found.pid, 0x3881);
}

TEST(BootImage, RunStartsAFirmwareInRamAndLeavesTheEepromAlone) {
    PipeRun run;
    const Bytes contents = pattern(16384, 3);
    run.setEeprom(contents);
    // No -t is given: the EEPROM is not accessed, so its type does not matter.
    const auto result = run.run(run.boardOptions("24LC128"), {"--run", DESCRIPTORS_HEX});
    ASSERT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out,
              "Firmware download OK\nStarted '" + DESCRIPTORS_HEX + "' in RAM; the EEPROM is untouched\n");
    // Writing 00 to E600 releases the CPU from reset. It must be the last transfer, after the
    // whole firmware is in RAM.
    EXPECT_EQ(result.log.back(), "1 40 A0 E600 0000 0001 OK 00");
    // A 24LC128 is written and read with request 0xA9, so both directions are ruled out.
    EXPECT_FALSE(logHas(result.log, "1 40 A9"));
    EXPECT_FALSE(logHas(result.log, "1 C0 A9"));
    EXPECT_EQ(run.eeprom(), contents);
}

}  // namespace
}  // namespace board_test
