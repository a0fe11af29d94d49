#include <gtest/gtest.h>

#include "board_run.h"

namespace board_test {
namespace {

const char* const FIRMWARE_C_SOURCE =
    "#include <stdint.h>\n"
    "uint8_t image[] = {\n"
    "   /* 0x0000 */ 0x02, 0x00, 0x40, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "
    "0xFF, 0xFF, \n"
    "   /* 0x0010 */ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "
    "0xFF, 0xFF, \n"
    "   /* 0x0020 */ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "
    "0xFF, 0xFF, \n"
    "   /* 0x0030 */ 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, "
    "0xFF, 0xFF, \n"
    "   /* 0x0040 */ 0x12, 0x34, 0x56, 0x78, \n"
    "};\n";

// The loader's side of the bootstrap, with the fixture's gap and records out of order.
TEST(ReadEeprom, LoadsFirmwareReadsTheEepromAndSavesIt) {
    BoardRun run(Firmware::LoaderFixture);
    const Bytes contents = pattern(256, 3);
    run.setEeprom(contents);

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-r", "out.hex"});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.out,
              "EEPROM is 24LC02 (256 bytes)\n"
              "EEPROM action is Read\n"
              "Found PID = 0x8613, VID = 0x04B4, 'Cypress evaluation board'\n"
              "Firmware download OK\n"
              "Original EEPROM contents (256 bytes) (saved to out.hex) :\n" +
                  dump(contents) + bootLines(contents));
    EXPECT_EQ(result.err, "");

    // The board already reports configuration 1, so no set-configuration request goes out.
    auto expected_log = firmwareBootstrapLog(Firmware::LoaderFixture);
    const auto reads = blockLogLines(0xC0, 0xA2, contents);
    expected_log.insert(expected_log.end(), reads.begin(), reads.end());
    EXPECT_EQ(result.log, expected_log);

    const std::string saved = run.work.read("out.hex");
    EXPECT_TRUE(saved.starts_with(":10000000030A11181F262D343B424950575E656C78\n"));
    EXPECT_EQ(saved, toIntelHex(contents));
    EXPECT_EQ(run.work.read("Vend_Ax.cpp"), FIRMWARE_C_SOURCE);
    EXPECT_EQ(run.eeprom(), contents);
}

// Without -t the part found on the board is read, after one line that names it.
TEST(ReadEeprom, WithoutATypeReadsThePartFoundOnTheBoard) {
    BoardRun run;
    const Bytes contents = pattern(512, 3);
    run.setEeprom(contents);

    const auto result = run.run(run.boardOptions("24LC04"), {"-r", "out.hex"});

    EXPECT_EQ(result.exit_status, 0) << result.out;
    EXPECT_EQ(result.out,
              "EEPROM action is Read\n"
              "Found PID = 0x8613, VID = 0x04B4, 'Cypress evaluation board'\n"
              "Firmware download OK\n"
              "EEPROM found: 24LC04 (512 bytes, one-byte address)\n"
              "Original EEPROM contents (512 bytes) (saved to out.hex) :\n" +
                  dump(contents) + bootLines(contents));
    EXPECT_EQ(run.work.read("out.hex"), toIntelHex(contents));
}

TEST(ReadEeprom, NamesTheBoardFromItsTableRow) {
    const struct {
        const char* vid_pid;
        const char* found_line;
    } cases[] = {
        {"0925:3881", "Found PID = 0x3881, VID = 0x0925, 'Saleae Logic Analyser'\n"},
        {"2A0E:0034", "Found PID = 0x0034, VID = 0x2A0E, 'DSLogic Plus (PANGO) V2'\n"},
        {"08A9:0014", "Found PID = 0x0014, VID = 0x08A9, 'Broken 24MHz LA'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vid_pid);
        BoardRun run;
        const auto result = run.run(run.boardOptions("24LC01", c.vid_pid), {"-t", "24LC01", "-r", "out.hex"});
        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(
            result.out.starts_with(std::string("EEPROM is 24LC01 (128 bytes)\nEEPROM action is Read\n") +
                                   c.found_line + "Firmware download OK\n"))
            << result.out;
        EXPECT_EQ(run.work.read("out.hex"), toIntelHex(Bytes(128, 0xFF)));
    }
}

TEST(ReadEeprom, SetsConfigurationOneOnlyOnABoardNotInIt) {
    for (const char* configuration : {"0", "2"}) {
        SCOPED_TRACE(configuration);
        BoardRun run;
        auto options = run.boardOptions("24LC01");
        options.insert(options.end(), {"--config", configuration});
        const auto result = run.run(options, {"-t", "24LC01", "-r", "out.hex"});
        EXPECT_EQ(result.exit_status, 0) << result.out;
        ASSERT_FALSE(result.log.empty());
        EXPECT_EQ(result.log.front(), "1 SETCONFIG 1");
        EXPECT_EQ(result.log[1], "1 40 A0 E600 0000 0001 OK 01");
    }
}

}  // namespace
}  // namespace board_test
