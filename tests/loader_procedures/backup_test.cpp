// The backup that every programming run saves: restoring from it, and earlier backups.
#include <gtest/gtest.h>

#include "pipe_run.h"

namespace board_test {
namespace {

// Each test runs the loader with -p on an emulated 24LC02 and checks the printed text, the EEPROM
// bytes and the files left in the work directory. Such a run saves the part's old contents as
// saved_eeprom_image.hex before it writes; a file already there moves to a free number unless it
// holds the same text. The expected output is put together from the contents before and after the
// run.
const char* const PROGRAM_HEADING =
    "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Program\nFirmware download OK\n";

// Takes the contents from before the run, since those are what the backup holds. The size is fixed
// text, so this fits a 256-byte part.
std::string backupHeading(const Bytes& contents) {
    return "Original EEPROM contents (256 bytes) (saved to saved_eeprom_image.hex) :\n" + dump(contents) +
           bootLines(contents);
}

// Program a board, then restore it from the backup that this run left.
TEST(Backup, RestoringFromTheBackupProgramsWhatItHeldBeforeTheRun) {
    PipeRun run;
    const Bytes factory = pattern(256, 1);
    const Bytes other = pattern(256, 2);
    run.setEeprom(factory);
    run.work.write("other.hex", toIntelHex(other));
    // Leaves the factory bytes in saved_eeprom_image.hex, which the second run needs as its input.
    ASSERT_EQ(run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "other.hex"}).exit_status, 0);
    ASSERT_EQ(run.eeprom(), other);

    // The input file has the very name this run's own backup takes, so its image must not be lost
    // when the file is moved.
    const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "saved_eeprom_image.hex"});

    EXPECT_EQ(result.exit_status, 0);
    // Four dots: 256 bytes go out as four blocks of 64, and every one differs.
    EXPECT_EQ(result.out, PROGRAM_HEADING + std::string("Earlier backup kept as saved_eeprom_image.1.hex\n") +
                              backupHeading(other) + newImageLines(factory) + "Programming\n....\n" +
                              "New EEPROM contents (256 bytes) (loaded from saved_eeprom_image.hex) :\n" +
                              dump(factory) + "Completed Programming\n");
    EXPECT_EQ(run.eeprom(), factory);
    EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), asSavedText(toIntelHex(other)));
    EXPECT_EQ(run.work.read("saved_eeprom_image.1.hex"), asSavedText(toIntelHex(factory)));
}

TEST(Backup, AnEarlierBackupIsReplacedOnlyWhenItHoldsTheSameText) {
    const Bytes contents = pattern(256, 1);
    const struct {
        const char* name;
        std::string earlier;
        std::string kept_line;
        std::vector<std::string> backups_after;
    } cases[] = {
        {"same text",
         asSavedText(toIntelHex(contents)),
         "",
         {"saved_eeprom_image.1.hex", "saved_eeprom_image.hex"}},
        {"other text, first number taken",
         toIntelHex(pattern(256, 7)),
         "Earlier backup kept as saved_eeprom_image.2.hex\n",
         {"saved_eeprom_image.1.hex", "saved_eeprom_image.2.hex", "saved_eeprom_image.hex"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeRun run;
        run.setEeprom(contents);
        run.work.write("new.hex", toIntelHex(pattern(256, 2)));
        run.work.write("saved_eeprom_image.hex", c.earlier);
        // With number 1 taken, a differing backup has to go to number 2, and this text must
        // survive both cases.
        run.work.write("saved_eeprom_image.1.hex", "an older backup\n");

        const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});

        EXPECT_EQ(result.exit_status, 0);
        EXPECT_TRUE(result.out.starts_with(PROGRAM_HEADING + c.kept_line + backupHeading(contents)))
            << result.out;
        auto files = run.work.names();
        // Drops new.hex from the list. The comparison depends on order: '1' sorts before 'h'.
        std::erase_if(files, [](const std::string& name) { return !name.starts_with("saved_eeprom_image"); });
        EXPECT_EQ(files, c.backups_after);
        EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), asSavedText(toIntelHex(contents)));
        EXPECT_EQ(run.work.read("saved_eeprom_image.1.hex"), "an older backup\n");
        if (!c.kept_line.empty()) {
            EXPECT_EQ(run.work.read("saved_eeprom_image.2.hex"), c.earlier);
        }
    }
}

}  // namespace
}  // namespace board_test
