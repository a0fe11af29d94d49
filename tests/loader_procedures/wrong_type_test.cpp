// Programming with every EEPROM type on every part, our firmware on the emulated 8051 (which has
// no way to tell the host what part it finds): no wrong type destroys what the part holds.
#include <gtest/gtest.h>

#include <string>

#include "fx2/eeprom_types.h"
#include "pipe_run.h"

namespace board_test {
namespace {

const char* const PARTS[] = {"24LC01", "24LC02", "24LC04", "24LC64", "24LC128"};

const EepromTypes& row(const std::string& name) {
    return *getEepromType(name);
}

Bytes twice(const Bytes& bytes) {
    Bytes doubled = bytes;
    doubled.insert(doubled.end(), bytes.begin(), bytes.end());
    return doubled;
}

const std::string REPEATS_256 =
    "Hint: its contents repeat every 256 bytes, as a smaller part's do; nothing was saved or written\n";
const std::string REPEATS_128 =
    "Hint: its contents repeat every 128 bytes, as a smaller part's do; nothing was saved or written\n";
const std::string UNANSWERED_256 =
    "Hint: no part answers past its first 256 bytes; nothing was saved or written\n";

// A type larger than the part. `file` empty: the image of the part's own size; "repeat": that
// image as a read through the type shows it. `error` empty: programming succeeds.
struct LargerType {
    const char* part;
    const char* pins;
    const char* type;
    bool blank;
    const char* file;
    std::string error;
};

const LargerType LARGER_TYPES[] = {
    {"24LC02", "ignored", "24LC04", false, "",
     "Error: EEPROM reads as a 24LC02 (256 bytes), not a 24LC04: give -t 24LC02\n" + REPEATS_256},
    {"24LC02", "decoded", "24LC04", false, "",
     "Error: EEPROM reads as a 24LC02 (256 bytes), not a 24LC04: give -t 24LC02\n" + UNANSWERED_256},
    {"24LC01", "ignored", "24LC02", false, "",
     "Error: EEPROM reads as a 24LC01 (128 bytes), not a 24LC02: give -t 24LC01\n" + REPEATS_128},
    {"24LC01", "decoded", "24LC02", false, "",
     "Error: EEPROM reads as a 24LC01 (128 bytes), not a 24LC02: give -t 24LC01\n" + REPEATS_128},
    {"24LC01", "ignored", "24LC04", false, "",
     "Error: EEPROM reads as a 24LC01 (128 bytes), not a 24LC04: give -t 24LC01\n" + REPEATS_128},
    {"24LC01", "decoded", "24LC04", false, "",
     "Error: EEPROM reads as a 24LC01 (128 bytes), not a 24LC04: give -t 24LC01\n" + UNANSWERED_256},
    {"24LC64", "ignored", "24LC128", false, "",
     "Error: EEPROM reads as a 24LC64 (8192 bytes), not a 24LC128: give -t 24LC64\n"
     "Hint: its contents repeat every 8192 bytes, as a smaller part's do; nothing was saved or written\n"},
    // Blank: nothing to lose, and nothing tells the size. Only the blocks that differ from the
    // blank read are written, the image's own: the part holds them, and the read-back through the
    // type finds them again where the padding should be.
    {"24LC02", "ignored", "24LC04", true, "", VERIFY_FAILED},
    {"24LC01", "ignored", "24LC02", true, "", VERIFY_FAILED},
    {"24LC01", "decoded", "24LC02", true, "", VERIFY_FAILED},
    {"24LC64", "ignored", "24LC128", true, "", VERIFY_FAILED},
    // Where nothing answers past the part, writing there cannot succeed: blank or not, it stops.
    {"24LC02", "decoded", "24LC04", true, "",
     "Error: EEPROM reads as at most 256 bytes, not a 24LC04: give -t 24LC01 or 24LC02\n" + UNANSWERED_256},
    {"24LC01", "decoded", "24LC04", true, "",
     "Error: EEPROM reads as at most 256 bytes, not a 24LC04: give -t 24LC01 or 24LC02\n" + UNANSWERED_256},
    // An image that repeats at the part's size leaves it holding that image.
    {"24LC02", "ignored", "24LC04", false, "repeat", ""},
    {"24LC64", "ignored", "24LC128", false, "repeat", ""},
};

TEST(WrongEepromType, ATypeLargerThanThePartNeverLosesWhatItHolds) {
    for (const LargerType& c : LARGER_TYPES) {
        SCOPED_TRACE(std::string(c.part) + " (" + c.pins + (c.blank ? ", blank" : ", filled") + ") as " +
                     c.type + " " + c.file);
        const EepromTypes& part = row(c.part);
        const EepromTypes& type = row(c.type);
        PipeRun run;
        const Bytes old_contents = c.blank ? Bytes(part.size, 0xFF) : pattern(part.size, 1);
        const Bytes image = pattern(part.size, 2);
        run.setEeprom(old_contents);
        Bytes file = image;
        while (*c.file != '\0' && file.size() < type.size) file = twice(file);
        run.work.write("new.hex", toIntelHex(file));
        auto options = run.boardOptions(c.part);
        if (part.eepromAccessType == EepromRequest_Small) {
            options.insert(options.end(), {"--eeprom-address-pins", c.pins});
        }

        const auto result = run.run(options, {"-t", c.type, "-p", "new.hex"});

        const bool refused = c.error.starts_with("Error: EEPROM reads as");
        // 6: the EEPROM does not hold what was written; 1: refused before the backup.
        EXPECT_EQ(result.exit_status, c.error.empty() ? 0 : refused ? 1 : 6);
        if (refused) {
            EXPECT_EQ(result.out, programHeading(("EEPROM is " + std::string(c.type) + " (" +
                                                  std::to_string(type.size) + " bytes)\n")
                                                     .c_str()) +
                                      c.error);
            EXPECT_FALSE(logHas(result.log, requestPrefix(0x40, type.eepromAccessType)));
            EXPECT_FALSE(run.work.exists("saved_eeprom_image.hex"));
        } else {
            EXPECT_TRUE(result.out.ends_with(c.error.empty() ? "Completed Programming\n" : c.error))
                << result.out;
        }
        EXPECT_EQ(run.eeprom(), c.error.empty() || (c.blank && !refused) ? image : old_contents);

        // What was saved before programming, whatever its type, restores with the right one.
        if (!refused) {
            const auto restore = run.run(options, {"-t", c.part, "-p", "saved_eeprom_image.hex"});
            EXPECT_EQ(restore.exit_status, 0) << restore.out;
            EXPECT_EQ(run.eeprom(), old_contents);
        }
    }
}

// The right type programs; a smaller one refuses the image of the whole part before writing;
// one of the other address width stalls at the first read: each leaves the part as it was
// unless programming was right.
TEST(WrongEepromType, TheRightTypeProgramsAndNoOtherChangesThePart) {
    for (const char* part_name : PARTS) {
        const EepromTypes& part = row(part_name);
        const bool small = part.eepromAccessType == EepromRequest_Small;
        for (const char* pins : {"ignored", "decoded"}) {
            if (!small && std::string(pins) == "decoded") continue;
            for (const char* type_name : PARTS) {
                const EepromTypes& type = row(type_name);
                const bool same_width = type.eepromAccessType == part.eepromAccessType;
                if (same_width && type.size > part.size) continue;  // the table above
                for (const bool blank : {false, true}) {
                    SCOPED_TRACE(std::string(part_name) + " (" + pins + (blank ? ", blank" : ", filled") +
                                 ") as " + type_name);
                    PipeRun run;
                    const Bytes old_contents = blank ? Bytes(part.size, 0xFF) : pattern(part.size, 1);
                    const Bytes image = pattern(part.size, 2);
                    run.setEeprom(old_contents);
                    run.work.write("new.hex", toIntelHex(image));
                    auto options = run.boardOptions(part_name);
                    if (small) options.insert(options.end(), {"--eeprom-address-pins", pins});

                    const auto result = run.run(options, {"-t", type_name, "-p", "new.hex"});

                    const bool right = type.size == part.size && same_width;
                    // 5: the firmware stalls the request of the other width; 3: the file does not fit the
                    // type.
                    EXPECT_EQ(result.exit_status, right ? 0 : !same_width ? 5 : 3) << result.out;
                    EXPECT_EQ(run.eeprom(), right ? image : old_contents);
                    if (!same_width) {
                        EXPECT_NE(result.out.find("(USB error = -9)\n"), std::string::npos) << result.out;
                    } else if (!right) {
                        char hint[100];
                        std::snprintf(hint, sizeof hint,
                                      "Hint: 'new.hex' has data at address 0x%04X, past the end of a %u-byte "
                                      "EEPROM\n",
                                      type.size, type.size);
                        EXPECT_TRUE(
                            result.out.ends_with(std::string("Error: Address too large when loading hex "
                                                             "file\n") +
                                                 hint))
                            << result.out;
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace board_test
