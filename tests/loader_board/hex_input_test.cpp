// The Intel HEX files that vantrel reads, as a user may hand them over: odd line ends, and
// files that stop short of their end record.
#include <gtest/gtest.h>

#include <optional>

#include "board_run.h"
#include "hex_record.h"

namespace board_test {
namespace {

// Feeds vantrel unusual HEX files against a simulated EEPROM whose contents are known beforehand,
// and checks both what it prints and what the EEPROM holds afterwards. The old and new images come
// from different patterns, so kept bytes can be told from written ones. A refused user file must
// give its error as the last output, leave no "1 40 A2" entry in the transfer log and leave the
// EEPROM as it was. Each run has a BoardRun of its own, so no files or contents carry over between
// cases.
TEST(HexInput, LoneCrLineEndsProgramTheWholeFile) {
    BoardRun run;
    run.setEeprom(pattern(256, 1));
    const Bytes new_contents = pattern(256, 2);
    run.work.write("new.hex", test_support::withLineEnds(toIntelHex(new_contents), "\r"));

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});

    EXPECT_EQ(result.exit_status, 0);
    EXPECT_TRUE(result.out.ends_with(dump(new_contents) + "Completed Programming\n")) << result.out;
    EXPECT_EQ(run.eeprom(), new_contents);
}

// A file cut at a line end, an empty file and /dev/null all read as valid Intel HEX up to
// where they stop; without the end record the EEPROM would be programmed with 0xFF for the rest.
TEST(HexInput, UserFileWithoutEndRecordIsRefused) {
    const Bytes old_contents = pattern(256, 1);
    const std::string whole = toIntelHex(pattern(256, 2));
    // The search text is the start of a 16-byte data record at address 0x0080, so the cut file
    // holds only the records before it, 128 of the 256 bytes, and ends cleanly after a line end.
    // Were that record not found, substr would return the whole file and the case would fail.
    const std::string cut = whole.substr(0, whole.find(":10008000"));
    // The backup and the dump of the old contents come before the error: a missing end record is
    // found only after the EEPROM has been read and saved.
    const std::string program_heading =
        "EEPROM action is Program\nFirmware download OK\n"
        "Original EEPROM contents (256 bytes) (saved to saved_eeprom_image.hex) :\n" +
        dump(old_contents) + bootLines(old_contents);
    const struct {
        const char* name;
        const char* action;
        const char* argument;
        // nullopt and "" are different cases: the first creates no file, the second creates an
        // empty one.
        std::optional<std::string> file;  // written as new.hex
        std::string out_tail;
    } cases[] = {
        {"program from a file cut at a line end", "-p", "new.hex", cut,
         program_heading + "Error: No end record in hex file 'new.hex'\n"},
        {"program from /dev/null", "-p", "/dev/null", std::nullopt,
         program_heading + "Error: No end record in hex file '/dev/null'\n"},
        {"verify against an empty file", "-v", "new.hex", "",
         "EEPROM action is Verify\nFirmware download OK\nEEPROM contents (256 bytes) :\n" +
             dump(old_contents) + bootLines(old_contents) + "Error: No end record in hex file 'new.hex'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        run.setEeprom(old_contents);
        if (c.file) {
            run.work.write("new.hex", *c.file);
        }

        const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", c.action, c.argument});

        EXPECT_EQ(result.exit_status, 3);
        // The whole output is compared, so any text after the error would fail the case too.
        EXPECT_EQ(result.out, "EEPROM is 24LC02 (256 bytes)\n" + c.out_tail);
        EXPECT_FALSE(logHas(result.log, "1 40 A2"));
        EXPECT_EQ(run.eeprom(), old_contents);
    }
}

// An end record alone (an empty build output) or data records that hold no bytes: programming
// would fill the whole part with 0xFF. Refused before the backup, and -v refuses it too.
TEST(HexInput, AFileWithoutDataIsRefusedBeforeTheBackup) {
    const Bytes old_contents = pattern(256, 1);
    const std::string refused =
        "Error: No data in hex file 'new.hex'\n"
        "Hint: an image of nothing would erase the EEPROM; to erase it, give a file of 0xFF bytes\n";
    // The record :00001000F0 is well formed: count 0, address 0x0010, type 0, and checksum 0xF0,
    // since 0x10 + 0xF0 ends in 00. Finding a data record is therefore not enough to accept a
    // file; it must also carry bytes.
    const struct {
        const char* name;
        const char* action;
        std::string file;
        std::string out_tail;
    } cases[] = {
        {"program from an end record alone", "-p", ":00000001FF\n",
         "EEPROM action is Program\nFirmware download OK\n" + refused},
        {"program from records of no bytes", "-p", ":00001000F0\n:00000001FF\n",
         "EEPROM action is Program\nFirmware download OK\n" + refused},
        {"verify against an end record alone", "-v", ":00000001FF\n",
         "EEPROM action is Verify\nFirmware download OK\nEEPROM contents (256 bytes) :\n" +
             dump(old_contents) + "Boot image: none (first byte 0x01): the board enumerates as 04B4:8613\n" +
             refused},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        run.setEeprom(old_contents);
        run.work.write("new.hex", c.file);

        const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", c.action, "new.hex"});

        // Only failure is asked for here; the exact status is left open, unlike in the tests that
        // expect 3.
        EXPECT_NE(result.exit_status, 0);
        EXPECT_EQ(result.out, "EEPROM is 24LC02 (256 bytes)\n" + c.out_tail);
        // An earlier backup would be overwritten by a run that cannot program anything, so the
        // refusal has to come before the save. The verify case makes no backup in any event.
        EXPECT_FALSE(run.work.exists("saved_eeprom_image.hex"));
        EXPECT_FALSE(logHas(result.log, "1 40 A2"));
        EXPECT_EQ(run.eeprom(), old_contents);
    }
}

// hexconv -w=94..255 writes records longer than 93 bytes, and a line is read whole: such records
// program, and nothing but blanks may follow a record's checksum, however far along the line.
TEST(HexInput, LongRecordsProgramAndASecondRecordOnTheLineIsRefused) {
    const Bytes old_contents = pattern(256, 1);
    const Bytes new_contents = pattern(256, 2);
    // A record of 200 bytes is 411 characters long: the colon, then two digits for each of 205
    // bytes (count, two of address, type, data and checksum).
    const std::string record_200 =
        test_support::hexRecord(0, 0, Bytes(new_contents.begin(), new_contents.begin() + 200));
    // Starts at address 200, where the first record stops, so that 200 + 56 covers all 256 bytes.
    const std::string record_56 =
        test_support::hexRecord(0, 200, Bytes(new_contents.begin() + 200, new_contents.end()));
    {
        SCOPED_TRACE("records of 200 and 56 bytes");
        BoardRun run;
        run.setEeprom(old_contents);
        run.work.write("new.hex", record_200 + "\n" + record_56 + "\n:00000001FF\n");

        const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});

        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(result.out.ends_with(dump(new_contents) + "Completed Programming\n")) << result.out;
        EXPECT_EQ(run.eeprom(), new_contents);
    }
    {
        SCOPED_TRACE("a second record after column 199");
        BoardRun run;
        run.setEeprom(old_contents);
        const std::string first = test_support::hexRecord(0, 0, Bytes(16, 0x11));
        // The first record takes 43 characters, so 156 blanks put the second record's colon at
        // index 199. A reader that looked at only the first 199 characters would see one good
        // record followed by blanks, accept the line and lose the 0x22 bytes.
        const std::string line =
            first + std::string(199 - first.size(), ' ') + test_support::hexRecord(0, 0x10, Bytes(16, 0x22));
        run.work.write("new.hex", line + "\n:00000001FF\n");

        const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});

        EXPECT_EQ(result.exit_status, 3);
        EXPECT_EQ(result.out,
                  "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Program\nFirmware download OK\n"
                  "Original EEPROM contents (256 bytes) (saved to saved_eeprom_image.hex) :\n" +
                      dump(old_contents) + bootLines(old_contents) +
                      "Error: Text after the checksum in hex file\n");
        // The first record on the line is valid by itself, yet not even its bytes may reach the
        // EEPROM: the file is refused as a whole.
        EXPECT_FALSE(logHas(result.log, "1 40 A2"));
        EXPECT_EQ(run.eeprom(), old_contents);
    }
}

// The end record is required of the firmware file as well, even for a plain read. Cutting the text
// just before that record leaves all its data in place, so the missing end is the only reason to
// refuse it.
TEST(HexInput, FirmwareWithoutEndRecordIsNeverLoaded) {
    BoardRun run;
    const std::string firmware = FIRMWARE_HEX;
    run.work.write("Vend_Ax.hex", firmware.substr(0, firmware.find(":00000001FF")));
    const Bytes contents = pattern(256, 1);
    run.setEeprom(contents);

    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-r", "out.hex"});

    EXPECT_EQ(result.exit_status, 3);
    EXPECT_EQ(result.out,
              "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Read\n"
              "Found PID = 0x8613, VID = 0x04B4, 'Cypress evaluation board'\n"
              "Error: No end record in hex file 'Vend_Ax.hex'\n");
    // An empty log shows that the refusal came before any transfer to the board, whereas a bad
    // image file is noticed only after the firmware download.
    EXPECT_EQ(result.log, std::vector<std::string>{});
    // Vend_Ax.cpp is written when firmware is loaded, so its absence shows that the run stopped
    // before that step.
    EXPECT_FALSE(run.work.exists("Vend_Ax.cpp"));
    EXPECT_FALSE(run.work.exists("out.hex"));
    EXPECT_EQ(run.eeprom(), contents);
}

}  // namespace
}  // namespace board_test
