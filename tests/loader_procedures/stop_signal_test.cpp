// Ctrl-C, SIGTERM and SIGHUP at chosen moments of a run on a 24LC128 (256 blocks each way):
// what the user is told, and that nothing is lost.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "pipe_run.h"

namespace board_test {
namespace {

constexpr size_t SIZE = 16384;
const std::string READ_BLOCK = requestPrefix(0xC0, 0xA9);
const std::string WRITE_BLOCK = requestPrefix(0x40, 0xA9);

size_t blocksLogged(const RunResult& result, const std::string& prefix) {
    return static_cast<size_t>(
        std::count_if(result.log.begin(), result.log.end(),
                      [&](const std::string& line) { return line.starts_with(prefix); }));
}

// The block in flight finishes: the EEPROM holds exactly the blocks that the board logged.
TEST(StopSignal, WhileProgrammingTheRunEndsAfterTheBlockInFlightAndNamesTheBackup) {
    const Bytes old_contents = pattern(SIZE, 1);
    const Bytes new_contents = pattern(SIZE, 2);
    const struct {
        const char* name;
        int signal;
        bool after_programming;  // at the first read-back block, else at the first write block
        std::string error;
    } cases[] = {
        {"writing", SIGINT, false,
         "Error: Stopped by SIGINT; EEPROM partly written, old contents in saved_eeprom_image.hex\n"},
        {"reading back", SIGTERM, true,
         "Error: Stopped by SIGTERM; EEPROM programmed but not verified, old contents in "
         "saved_eeprom_image.hex\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PipeRun run;
        run.setEeprom(old_contents);
        run.work.write("new.hex", toIntelHex(new_contents));
        bool writing_seen = false;

        const auto result = run.runSignalled(
            run.boardOptions("24LC128"), {"-t", "24LC128", "-p", "new.hex"}, c.signal,
            [&](const std::string& line) {
                writing_seen = writing_seen || line.starts_with(WRITE_BLOCK);
                return c.after_programming ? writing_seen && line.starts_with(READ_BLOCK) : writing_seen;
            });

        ASSERT_TRUE(result.signal_sent);
        EXPECT_EQ(result.exit_status, 7);
        EXPECT_TRUE(result.out.ends_with(c.error)) << result.out;
        EXPECT_EQ(result.err, "") << "the board and libusb released";
        const size_t written = blocksLogged(result, WRITE_BLOCK);
        // Block 0 goes last, as its bytes 1-63 and then its byte 0: 257 writes in all.
        Bytes expected = old_contents;
        if (c.after_programming) {
            EXPECT_EQ(written, SIZE / 64 + 1);
            EXPECT_LT(blocksLogged(result, READ_BLOCK), 2 * SIZE / 64);
            expected = new_contents;
        } else {
            EXPECT_GE(written, 1u);
            EXPECT_LT(written, SIZE / 64);
            std::copy_n(new_contents.begin() + 64, written * 64, expected.begin() + 64);
        }
        EXPECT_EQ(run.eeprom(), expected);
        EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), asSavedText(toIntelHex(old_contents)));
    }
}

// Before programming, and in -r and -v, a stop leaves the EEPROM and every earlier file as they
// were, whichever of the three signals it is.
TEST(StopSignal, BeforeProgrammingTheRunEndsWithNothingWritten) {
    const Bytes contents = pattern(SIZE, 1);
    const struct {
        const char* action;
        int signal;
        const char* error;
    } cases[] = {
        {"-p", SIGTERM, "Error: Stopped by SIGTERM; EEPROM unchanged\n"},
        {"-r", SIGHUP, "Error: Stopped by SIGHUP; EEPROM unchanged\n"},
        {"-v", SIGINT, "Error: Stopped by SIGINT; EEPROM unchanged\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        PipeRun run;
        run.setEeprom(contents);
        const std::string new_hex = toIntelHex(pattern(SIZE, 2));
        run.work.write("new.hex", new_hex);
        run.work.write("saved_eeprom_image.hex", "the earlier backup\n");
        const std::vector<std::string> files_before = run.work.names();
        const std::string file = c.action == std::string("-r") ? "old.hex" : "new.hex";
        if (file == "old.hex") {
            run.work.write("old.hex", "the earlier output\n");
        }

        const auto result =
            run.runSignalled(run.boardOptions("24LC128"), {"-t", "24LC128", c.action, file}, c.signal,
                             [](const std::string& line) { return line.starts_with(READ_BLOCK); });

        ASSERT_TRUE(result.signal_sent);
        EXPECT_EQ(result.exit_status, 7);
        EXPECT_TRUE(result.out.ends_with("Firmware download OK\n" + std::string(c.error))) << result.out;
        EXPECT_EQ(result.err, "") << "the board and libusb released";
        EXPECT_LT(blocksLogged(result, READ_BLOCK), SIZE / 64);
        EXPECT_FALSE(logHas(result.log, WRITE_BLOCK));
        EXPECT_EQ(run.eeprom(), contents);
        auto files_after = run.work.names();
        std::erase(files_after, "Vend_Ax.cpp");
        std::erase(files_after, "old.hex");
        EXPECT_EQ(files_after, files_before);
        EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), "the earlier backup\n");
        EXPECT_EQ(run.work.read("new.hex"), new_hex);
        if (file == "old.hex") {
            EXPECT_EQ(run.work.read("old.hex"), "the earlier output\n");
        }
    }
}

}  // namespace
}  // namespace board_test
