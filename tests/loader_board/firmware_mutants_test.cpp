// Deliberately broken builds of our EEPROM access firmware (CMakeLists.txt beside this file),
// each put through the checks that should catch it: `vantrel -p` on a 24LC02 (8-byte pages, four
// 64-byte reads each way) and on a 24LC64 (32-byte pages). The firmware as built passes both, so
// each failure below is the mutation's doing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board_run.h"
#include "temp_dir.h"

namespace board_test {
namespace {

struct Check {
    const char* part;
    size_t size;
};

const Check CHECKS[] = {{"24LC02", 256}, {"24LC64", 8192}};

// Whether `vantrel -p` with this firmware completes and leaves the new image on the board.
bool programs(const std::string& firmware_hex, const Check& check) {
    BoardRun run;
    run.work.write("Vend_Ax.hex", test_support::readFile(firmware_hex));
    const Bytes new_contents = pattern(check.size, 2);
    run.setEeprom(pattern(check.size, 1));
    run.work.write("new.hex", toIntelHex(new_contents));
    const auto result = run.run(run.boardOptions(check.part), {"-t", check.part, "-p", "new.hex"});
    return result.exit_status == 0 && result.out.ends_with("Completed Programming\n") &&
           run.eeprom() == new_contents;
}

// The checks that `firmware_hex` fails, by part.
std::vector<std::string> failedChecks(const std::string& firmware_hex) {
    std::vector<std::string> failed;
    for (const Check& check : CHECKS) {
        if (!programs(firmware_hex, check)) failed.emplace_back(check.part);
    }
    return failed;
}

TEST(FirmwareMutants, TheFirmwareAsBuiltPassesEveryCheck) {
    EXPECT_EQ(failedChecks(EEPROM_ACCESS_FIRMWARE_PATH), std::vector<std::string>{});
}

TEST(FirmwareMutants, EveryMutantFailsAtLeastOneCheck) {
    const struct {
        const char* file;
        // What goes wrong on the board.
        const char* why;
        std::vector<std::string> fails;
    } mutants[] = {
        {"no_acknowledge_polling",
         "the next page goes out while the part is busy and is refused",
         {"24LC02", "24LC64"}},
        {"one_poll_per_wait",
         "a byte takes about 90 us, so the first poll of each wait gives up",
         {"24LC02", "24LC64"}},
        {"wrong_page_size",
         "16- and 64-byte default pages (built without the identify request, so that vantrel cannot set "
         "the part's own) wrap inside the parts' 8- and 32-byte page buffers",
         {"24LC02", "24LC64"}},
        {"reads_without_lastrd",
         "the part, left sending, holds SDA low where its next byte begins with 0: the STOP fails",
         {"24LC02", "24LC64"}},
    };
    for (const auto& mutant : mutants) {
        EXPECT_EQ(failedChecks(std::string(FIRMWARE_MUTANT_DIR) + "/" + mutant.file + ".hex"), mutant.fails)
            << mutant.file << ": " << mutant.why;
    }
}

}  // namespace
}  // namespace board_test
