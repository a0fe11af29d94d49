#include <gtest/gtest.h>

#include "board_run.h"

namespace board_test {
namespace {

TEST(VerifyEeprom, ComparesTheWholePartWithTheFilePaddedWith0xFF) {
    Bytes upper_half_programmed(256, 0xFF);
    const Bytes upper = pattern(128, 6);
    std::copy(upper.begin(), upper.end(), upper_half_programmed.begin() + 128);
    const Bytes full = pattern(256, 3);
    const std::string NO_DATA =
        "Error: No data in hex file 'image.hex'\n"
        "Hint: an image of nothing would erase the EEPROM; to erase it, give a file of 0xFF bytes\n";

    const struct {
        const char* name;
        Bytes eeprom;
        std::string file;
        std::string tail;
        int exit_status;
    } cases[] = {
        {"same contents", full, toIntelHex(full), "Current EEPROM contents same as new image - verified OK\n",
         0},
        // A file of nothing is refused, as -p refuses it, whatever the part holds.
        {"no data records, blank part", Bytes(256, 0xFF), ":00000001FF\n", NO_DATA, 3},
        {"no data records, programmed part", full, ":00000001FF\n", NO_DATA, 3},
        {"file gives the lower half only", upper_half_programmed, toIntelHex(Bytes(128, 0xFF)),
         "Error: Verify failed\nHint: the first difference is at 0x0080: the EEPROM holds 0x06, the file "
         "0xFF\n",
         6},
        {"address beyond the part", full, ":0101000000FE\n" + toIntelHex(full),
         "Error: Address too large when loading hex file\n"
         "Hint: 'image.hex' has data at address 0x0100, past the end of a 256-byte EEPROM\n",
         3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        run.setEeprom(c.eeprom);
        run.work.write("image.hex", c.file);

        const auto result = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-v", "image.hex"});

        EXPECT_EQ(result.exit_status, c.exit_status);
        EXPECT_EQ(result.out,
                  "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Verify\nFirmware download OK\n"
                  "EEPROM contents (256 bytes) :\n" +
                      dump(c.eeprom) + bootLines(c.eeprom) + c.tail);
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(logHas(result.log, "1 40 A2"));
        EXPECT_EQ(run.eeprom(), c.eeprom);
    }
}

}  // namespace
}  // namespace board_test
