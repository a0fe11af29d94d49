// Programming in this process (PipeRun): the progress shown, what the file leaves out, the skip,
// and the failures after the backup; the whole-program run is in tests/loader_board.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "pipe_run.h"

namespace board_test {
namespace {

TEST(ProgramEeprom, ShowsADotPerBlockAndBreaksTheLineAtEveryFiftieth) {
    // The fiftieth mark is the line break itself, in place of a dot. 24LC64 has 8192 / 64 = 128
    // blocks: 49 dots and a break, twice, make 100, and 28 dots are left. M24128 has 256: five
    // full lines make 250, and 6 dots are left. The break at the end belongs to no block.
    const std::string dots49(49, '.');
    const struct {
        const char* type;
        size_t size;
        uint8_t request;
        std::string progress;
    } cases[] = {
        {"24LC01", 128, 0xA2, "..\n"},
        {"24LC02", 256, 0xA2, "....\n"},
        {"24LC64", 8192, 0xA9, dots49 + "\n" + dots49 + "\n" + std::string(28, '.') + "\n"},
        {"M24128", 16384, 0xA9,
         dots49 + "\n" + dots49 + "\n" + dots49 + "\n" + dots49 + "\n" + dots49 + "\n" + "......\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        PipeRun run;
        const Bytes new_contents = pattern(c.size, 5);
        run.work.write("new.hex", toIntelHex(new_contents));

        const auto result = run.run(run.boardOptions(c.type), {"-t", c.type, "-p", "new.hex"});

        EXPECT_EQ(result.exit_status, 0);
        const std::string new_heading = "New EEPROM contents (" + std::to_string(c.size) + " bytes)";
        // The heading of the new contents follows the marks directly, so a dot too many or too few
        // fails here.
        EXPECT_NE(result.out.find("\nProgramming\n" + c.progress + new_heading), std::string::npos);
        // Counts the write requests alone, without the reads that use the same request number: 5
        // for 24LC02, 257 for M24128.
        const auto writes = std::count_if(result.log.begin(), result.log.end(), [&](const std::string& line) {
            return line.starts_with(requestPrefix(0x40, c.request));
        });
        // Every block differs; block 0 goes as its bytes 1-63, then its byte 0.
        EXPECT_EQ(static_cast<size_t>(writes), c.size / 64 + 1);
        // The last transfer of the run is the read-back of the last block, already with its new
        // bytes; nothing is sent after the check.
        EXPECT_EQ(result.log.back(), blockLogLines(0xC0, c.request, new_contents).back());
        EXPECT_EQ(run.eeprom(), new_contents);
    }
}

TEST(ProgramEeprom, FillsWhatTheFileLeavesOutWith0xFF) {
    PipeRun run;
    // Known old bytes, so that any of them left in place past the file's 16 would show in the
    // comparison at the end.
    run.setEeprom(pattern(256, 1));
    const Bytes head = pattern(16, 7);
    run.work.write("new.hex", toIntelHex(head));

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});

    // 16 bytes from the file, then 240 of 0xFF: the gap is written as 0xFF and does not keep what
    // the EEPROM held.
    Bytes expected(256, 0xFF);
    std::copy(head.begin(), head.end(), expected.begin());
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.ends_with("New EEPROM contents (256 bytes) (loaded from new.hex) :\n" +
                                     dump(expected) + "Completed Programming\n"))
        << result.out;
    EXPECT_EQ(run.eeprom(), expected);
}

TEST(ProgramEeprom, SkipsWritingWhenTheContentsAreAlreadyThere) {
    PipeRun run;
    const Bytes contents = pattern(256, 4);
    run.setEeprom(contents);
    run.work.write("same.hex", toIntelHex(contents));

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "same.hex"});

    EXPECT_EQ(result.exit_status, 0);
    // The whole output is compared, so a "Programming" line or a dot would fail the test. The skip
    // message ends without a line break.
    EXPECT_EQ(result.out, programHeading("EEPROM is 24LC02 (256 bytes)\n") +
                              "Original EEPROM contents (256 bytes) (saved to saved_eeprom_image.hex) :\n" +
                              dump(contents) + bootLines(contents) +
                              "Current EEPROM contents same as new image - programming skipped");
    EXPECT_FALSE(logHas(result.log, "1 40 A2"));
    // The backup is written even though nothing gets programmed, because it comes before the
    // comparison.
    EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), asSavedText(toIntelHex(contents)));
    EXPECT_EQ(run.eeprom(), contents);
}

// Failures after the backup and before or during programming: what the user sees, and what
// is left in the EEPROM and in the backup.
TEST(ProgramEeprom, FailuresKeepTheBackupAndReportTheCause) {
    const Bytes old_contents = pattern(256, 1);
    const Bytes new_contents = pattern(256, 2);
    // Block 0 goes last: the first write is block 1.
    Bytes one_block_written = old_contents;
    // Bytes 64-127 are new; block 0 and blocks 2 and 3 keep the old contents.
    std::copy_n(new_contents.begin() + 64, 64, one_block_written.begin() + 64);
    const std::string old_dump =
        "Original EEPROM contents (256 bytes) (saved to saved_eeprom_image.hex) :\n" + dump(old_contents) +
        bootLines(old_contents);

    const struct {
        const char* name;
        // Empty means that no new.hex is created at all. The first case puts a single byte at
        // address 256, the first one past the 0-255 of a 24LC02.
        std::string file;
        // Added to the options of the plain board. The two --fail-at offsets, 7 and 11, lie 4
        // apart: from the second write it takes the third, fourth and fifth to get to the first
        // block read back. A change in the number or order of transfers moves both.
        std::vector<std::string> board_options;
        // All that follows the program heading, to the last character. The dots tell how far the
        // writing got: one when the second write fails, four when only the read-back does.
        std::string out_tail;
        std::string err;
        // Writes that do not stick still show four dots, so only this and the verify error tell
        // that the old contents stayed.
        Bytes eeprom_after;
        // 3: the file; 6: the EEPROM does not hold it; 5: a failed transfer.
        int exit_status;
    } cases[] = {
        {"address beyond the part",
         toIntelHex(Bytes(1, 0x00), 256),
         {},
         old_dump + "Error: Address too large when loading hex file\n"
                    "Hint: 'new.hex' has data at address 0x0100, past the end of a 256-byte EEPROM\n",
         "",
         old_contents,
         3},
        {"missing file",
         "",
         {},
         old_dump + "Error: Failed to open hex file for reading 'new.hex'\n",
         "",
         old_contents,
         3},
        {"writes that do not stick",
         toIntelHex(new_contents),
         {"--eeprom-writes-ignored"},
         old_dump + newImageLines(new_contents) + "Programming\n....\n" +
             verifyFailed(
                 "Hint: the first difference is at 0x0000: the EEPROM reads back 0x01, the image has 0x02"),
         "EEPROM Verify failed\n",
         old_contents,
         6},
        // After the firmware's start, the settings and the 4 blocks read, the second write block
        // times out.
        {"timeout in the second write block",
         toIntelHex(new_contents),
         {"--fail-at", std::to_string(firmwareBootstrapLog().size() + partProbeTransfers() + 7) + ":timeout"},
         old_dump + newImageLines(new_contents) +
             "Programming\n.Error: libusb_control_transfer() failed, send failed (USB error = -7)\n\n"
             "EEPROM partly written, old contents in saved_eeprom_image.hex\n",
         "",
         one_block_written,
         5},
        // After the settings, the 4 blocks read and the 5 writes (blocks 1-3, block 0 but its first
        // byte, that byte), the first block read back comes short.
        {"short block in the read-back",
         toIntelHex(new_contents),
         {"--fail-at", std::to_string(firmwareBootstrapLog().size() + partProbeTransfers() + 11) + ":short"},
         old_dump + newImageLines(new_contents) +
             "Programming\n....\nError: libusb_control_transfer() failed, only 63 bytes transferred)\n\n"
             "EEPROM programmed but not verified, old contents in saved_eeprom_image.hex\n",
         "",
         new_contents,
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeRun run;
        // Each case starts from the same old contents in a run of its own, so a failure cannot
        // carry over to the next one.
        run.setEeprom(old_contents);
        if (!c.file.empty()) {
            run.work.write("new.hex", c.file);
        }
        auto options = run.boardOptions("24LC02");
        options.insert(options.end(), c.board_options.begin(), c.board_options.end());

        const auto result = run.run(options, {"-t", "24LC02", "-p", "new.hex"});

        EXPECT_EQ(result.exit_status, c.exit_status);
        EXPECT_EQ(result.out, programHeading("EEPROM is 24LC02 (256 bytes)\n") + c.out_tail);
        EXPECT_EQ(result.err, c.err);
        // Holds for the file errors too: the old contents are read and saved before new.hex is
        // opened.
        EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), asSavedText(toIntelHex(old_contents)));
        EXPECT_EQ(run.eeprom(), c.eeprom_after);
    }
}

TEST(ProgramEeprom, NothingIsWrittenWhenTheBackupCannotBeSaved) {
    PipeRun run;
    const Bytes contents = pattern(256, 1);
    run.setEeprom(contents);
    // Differs from the EEPROM's contents, so the missing writes cannot come from the skip for
    // equal contents.
    run.work.write("new.hex", toIntelHex(pattern(256, 2)));
    // A directory under the backup's name makes opening it for writing fail, whatever rights the
    // test runs with.
    std::filesystem::create_directory(run.work / "saved_eeprom_image.hex");

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});

    EXPECT_EQ(result.exit_status, 3);
    // The error follows the heading directly: the old contents are not shown when they could not
    // be saved.
    EXPECT_EQ(result.out, programHeading("EEPROM is 24LC02 (256 bytes)\n") +
                              "Error: Unable to open hex file for saving 'saved_eeprom_image.hex'\n"
                              "Reason: Is a directory.\n");
    // Without a backup no write request may go out, as the old contents would then exist nowhere
    // else.
    EXPECT_FALSE(logHas(result.log, "1 40 A2"));
    EXPECT_EQ(run.eeprom(), contents);
}

}  // namespace
}  // namespace board_test
