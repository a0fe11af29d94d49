// vantrel with our own EEPROM access firmware running on the board's emulated 8051, which
// reaches the EEPROM part over the chip's I2C bus: every part of vantrel's type table, and the
// ways a board's EEPROM can fail the firmware.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>

#include "fx2/eeprom_types.h"
#include "pipe_run.h"
#include "procedures/part_finder.h"

namespace board_test {
namespace {

size_t countRequests(const std::vector<std::string>& log, const std::string& prefix) {
    return static_cast<size_t>(std::count_if(
        log.begin(), log.end(), [&](const std::string& line) { return line.starts_with(prefix); }));
}

// Where the first log line that starts with `prefix` is; the log's size if none does.
size_t firstIndex(const std::vector<std::string>& log, const std::string& prefix) {
    return static_cast<size_t>(
        std::ranges::find_if(log, [&](const std::string& line) { return line.starts_with(prefix); }) -
        log.begin());
}

// Read, program and verify as a user would, each on the same board file. The patterns differ
// at every address, so a byte that lands in the wrong place (the 24LC04's upper half in its
// lower half, a page that wraps, a write that reaches a B part through another address) shows.
// Run once with small parts that ignore their address pins (Microchip's B parts, fx2sim's
// default) and once with small parts that decode them; the large parts always decode theirs and
// run with the first.
class OwnFirmwareWithSmallParts : public ::testing::TestWithParam<std::string> {};

TEST_P(OwnFirmwareWithSmallParts, ReadsProgramsAndVerifiesEveryPartOfTheTypeTable) {
    const std::string pins = GetParam();
    for (const EepromTypes& part : eepromTypes) {
        const bool small = part.eepromAccessType == EepromRequest_Small;
        if (!small && pins != "ignored") continue;
        SCOPED_TRACE(part.name);
        PipeRun run;
        const Bytes old_contents = pattern(part.size, 1);
        const Bytes new_contents = pattern(part.size, 2);
        run.setEeprom(old_contents);
        run.work.write("new.hex", toIntelHex(new_contents));
        auto options = run.boardOptions(part.name);
        if (small) options.insert(options.end(), {"--eeprom-address-pins", pins});

        const auto read = run.run(options, {"-t", part.name, "-r", "old.hex"});
        EXPECT_EQ(read.exit_status, 0) << read.out;
        EXPECT_EQ(run.work.read("old.hex"), asSavedText(toIntelHex(old_contents)));

        const auto program = run.run(options, {"-t", part.name, "-p", "new.hex"});
        EXPECT_EQ(program.exit_status, 0) << program.out;
        EXPECT_TRUE(program.out.ends_with("Completed Programming\n")) << program.out;
        EXPECT_EQ(run.work.read("saved_eeprom_image.hex"), asSavedText(toIntelHex(old_contents)));
        EXPECT_EQ(run.eeprom(), new_contents);
        // Every block differs; block 0 goes as two writes, its byte 0 last. The firmware is told
        // the part's own page size before the first, and writes whole pages of it.
        EXPECT_EQ(countRequests(program.log, requestPrefix(0x40, part.eepromAccessType)), part.size / 64 + 1);
        EXPECT_LT(firstIndex(program.log, settingsLogLine(part.page_size)),
                  firstIndex(program.log, requestPrefix(0x40, part.eepromAccessType)));
        EXPECT_EQ(program.log.back(), blockLogLines(0xC0, part.eepromAccessType, new_contents).back());

        const auto verify = run.run(options, {"-t", part.name, "-v", "new.hex"});
        EXPECT_EQ(verify.exit_status, 0) << verify.out;
        EXPECT_TRUE(verify.out.ends_with("Current EEPROM contents same as new image - verified OK\n"));
        EXPECT_EQ(read.err + program.err + verify.err, "");
    }
}

INSTANTIATE_TEST_SUITE_P(AddressPins, OwnFirmwareWithSmallParts, ::testing::Values("ignored", "decoded"));

// vantrel told the wrong type, on a board whose firmware found a part of the other kind: the
// part found and the types that fit are named, no request of the type's kind reaches the board
// (a small part that ignores its address pins would take the large requests' second address
// byte as data), and nothing is saved or written.
TEST(OwnFirmware, EepromOfTheOtherKindIsRefusedBeforeAnyWrite) {
    const struct {
        const char* board_part;
        const char* pins;  // nullptr for a large part
        const char* type;
        uint8_t request;
        const char* error;
    } cases[] = {
        {"24LC128", nullptr, "24LC02", 0xA2,
         "EEPROM reads as a 24LC128 or M24128 (16384 bytes), not a 24LC02: give -t 24LC128 or M24128\n"
         "Hint: it answers two-byte addresses, where a 24LC02 takes one-byte ones"},
        {"24LC02", "ignored", "24LC64", 0xA9,
         "EEPROM reads as a 24LC02 (256 bytes), not a 24LC64: give -t 24LC02\n"
         "Hint: it answers one-byte addresses, where a 24LC64 takes two-byte ones"},
        {"24LC02", "decoded", "24LC64", 0xA9,
         "EEPROM reads as a 24LC02 (256 bytes), not a 24LC64: give -t 24LC02\n"
         "Hint: it answers one-byte addresses, where a 24LC64 takes two-byte ones"},
        {"24LC04", "ignored", "M24128", 0xA9,
         "EEPROM reads as a 24LC04 (512 bytes), not a M24128: give -t 24LC04\n"
         "Hint: it answers one-byte addresses, where a M24128 takes two-byte ones"},
    };
    for (const auto& c : cases) {
        for (const std::string action : {"-r", "-p"}) {
            SCOPED_TRACE(std::string(c.board_part) + (c.pins != nullptr ? std::string(" ") + c.pins : "") +
                         " as " + c.type + " " + action);
            PipeRun run;
            const Bytes contents = pattern(getEepromType(c.board_part)->size, 3);
            run.setEeprom(contents);
            auto options = run.boardOptions(c.board_part);
            if (c.pins != nullptr) options.insert(options.end(), {"--eeprom-address-pins", c.pins});
            const std::string new_hex = toIntelHex(pattern(128, 4));
            run.work.write("new.hex", new_hex);

            const auto result = run.run(options, {"-t", c.type, action, "new.hex"});

            EXPECT_EQ(result.exit_status, 1);
            EXPECT_TRUE(result.out.ends_with("Firmware download OK\nError: " + std::string(c.error) +
                                             "; nothing was saved or written\n"))
                << result.out;
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(countRequests(result.log, requestPrefix(0xC0, c.request)), 0u);
            EXPECT_FALSE(run.work.exists("saved_eeprom_image.hex"));
            EXPECT_EQ(run.work.read("new.hex"), new_hex);
            EXPECT_EQ(run.eeprom(), contents);
        }
    }
}

// A board whose boot record asks for 400 kHz in its configuration byte has shown that its bus
// takes fast mode: the firmware runs the bus at 400 kHz there (its answer to the request vantrel
// waits with says so), and the part is read, programmed and read back as at 100 kHz. Without
// the bit, 100 kHz.
TEST(OwnFirmware, BoardWhoseBootRecordAsksFor400kHzIsProgrammedAtIt) {
    const auto withRecord = [](uint8_t config) {
        Bytes contents = pattern(16384, 5);
        const Bytes record{0xC0, 0xB4, 0x04, 0x13, 0x86, 0x00, 0x00, config};
        std::copy(record.begin(), record.end(), contents.begin());
        return contents;
    };
    for (const uint8_t config : {0x00, 0x01}) {
        SCOPED_TRACE(int(config));
        PipeRun run;
        run.setEeprom(withRecord(config));
        const Bytes new_contents = withRecord(config);
        Bytes changed = new_contents;
        std::fill(changed.begin() + 64, changed.end(), 0x5A);
        run.work.write("new.hex", toIntelHex(changed));

        const auto result = run.run(run.boardOptions("24LC128"), {"-t", "24LC128", "-p", "new.hex"});

        EXPECT_EQ(result.exit_status, 0) << result.out;
        EXPECT_TRUE(result.out.ends_with("Completed Programming\n")) << result.out;
        EXPECT_EQ(run.eeprom(), changed);
        const std::string identify = requestPrefix(0xC0, 0xC6) + " 0000 0000 000C OK 45410101000202000820";
        const auto line = std::find_if(result.log.begin(), result.log.end(),
                                       [&](const std::string& l) { return l.starts_with(identify); });
        ASSERT_NE(line, result.log.end());
        EXPECT_EQ(line->substr(identify.size()), config == 0x01 ? "0401" : "0100");
    }
}

// Without EEPROM the boot loader found nothing, so the firmware tries the request; nothing
// acknowledges, the read answers 0xCD bytes, vantrel stops at its read check with the advice
// for a board without EEPROM, and nothing is saved or written.
TEST(OwnFirmware, WithoutEepromTheReadIs0xCDAndVantrelStopsAtItsReadCheck) {
    const Bytes cd_block(64, 0xCD);
    for (const auto& [type, request] :
         {std::pair{"24LC01", uint8_t{0xA2}}, std::pair{"M24128", uint8_t{0xA9}}}) {
        for (const std::string action : {"-r", "-p"}) {
            SCOPED_TRACE(std::string(type) + " " + action);
            PipeRun run;
            const std::string new_hex = toIntelHex(pattern(128, 4));
            run.work.write("new.hex", new_hex);

            const auto result = run.run({"--no-eeprom"}, {"-t", type, action, "new.hex"});

            const std::string reason = "Failed EEPROM read. Wrong image size type?";
            EXPECT_EQ(result.exit_status, 1);
            EXPECT_TRUE(result.out.ends_with("Firmware download OK\n" + (action == "-r" ? reason : "") +
                                             "Error: " + reason + "\n" + NO_EEPROM_ADVICE + "\n"))
                << result.out;
            EXPECT_EQ(result.err, "");
            // The first block, which vantrel checks; the rest of the part reads the same.
            const std::string first_read = logLine(0xC0, request, 0, cd_block.data(), cd_block.size());
            EXPECT_NE(std::find(result.log.begin(), result.log.end(), first_read), result.log.end());
            EXPECT_EQ(countRequests(result.log, requestPrefix(0x40, request)), 0u);
            EXPECT_FALSE(run.work.exists("saved_eeprom_image.hex"));
            EXPECT_EQ(run.work.read("new.hex"), new_hex);
        }
    }
}

// The firmware polls the part through its write cycle before it completes a write request. A
// slow part is waited for; one slower than the polling bound (over 22.5 ms) makes the firmware
// stall the request, after the first page has gone out.
TEST(OwnFirmware, SlowWriteCycleIsWaitedForWithinItsBound) {
    const struct {
        const char* part;
        size_t size;
        const char* write_cycle_ms;
        size_t page;
        bool completes;
    } cases[] = {
        {"24LC02", 256, "20", 8, true},
        {"24LC64", 8192, "20", 32, true},
        {"24LC02", 256, "40", 8, false},
        {"24LC64", 8192, "40", 32, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + " " + c.write_cycle_ms + " ms");
        PipeRun run;
        const Bytes old_contents = pattern(c.size, 1);
        const Bytes new_contents = pattern(c.size, 2);
        run.setEeprom(old_contents);
        run.work.write("new.hex", toIntelHex(new_contents));
        auto options = run.boardOptions(c.part);
        options.insert(options.end(), {"--write-cycle-ms", c.write_cycle_ms});

        const auto result = run.run(options, {"-t", c.part, "-p", "new.hex"});

        EXPECT_EQ(result.err, "");
        if (c.completes) {
            EXPECT_EQ(result.exit_status, 0) << result.out;
            EXPECT_TRUE(result.out.ends_with("Completed Programming\n")) << result.out;
            EXPECT_EQ(run.eeprom(), new_contents);
        } else {
            EXPECT_EQ(result.exit_status, 5);
            EXPECT_TRUE(result.out.ends_with(
                "Programming\nError: libusb_control_transfer() failed, send failed (USB error = -9)\n\n"
                "EEPROM partly written, old contents in saved_eeprom_image.hex\n"))
                << result.out;
            const uint8_t request = c.page == 8 ? 0xA2 : 0xA9;
            // The first write is block 1: block 0 goes last.
            EXPECT_EQ(result.log.back(), requestPrefix(0x40, request) + " 0040 0000 0040 STALL");
            Bytes first_page_written = old_contents;
            std::copy_n(new_contents.begin() + 64, c.page, first_page_written.begin() + 64);
            EXPECT_EQ(run.eeprom(), first_page_written);
        }
    }
}

// --i2c 400 runs the bus at 400 kHz from the settings on, the part's page size with it; a part
// that the finding cannot size (blank) gets the smallest page of the parts it leaves open. The
// EEPROM holds the image afterwards, and --i2c 100 reads it back at 100 kHz.
TEST(OwnFirmware, TheI2cClockAndThePagesAreThoseAskedFor) {
    const struct {
        const char* part;
        bool blank;
        std::vector<std::string> words;
        std::string settings;
    } cases[] = {
        {"24LC128", false, {"--i2c", "400", "-t", "24LC128"}, settingsLogLine(64, 4)},
        {"24LC02", false, {"--i2c", "400"}, settingsLogLine(8, 4)},
        {"24LC04", false, {"--i2c", "100", "-t", "24LC04"}, settingsLogLine(16, 1)},
        // Blank without -t: sized by the image as the smallest part, with the smallest page.
        {"24LC04", true, {}, settingsLogLine(8)},
        // Blank with -t 24LC16: the 24LC01 or 24LC02 it might be have 8-byte pages.
        {"24LC16", true, {"-t", "24LC16"}, settingsLogLine(8)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.part) + (c.blank ? " blank" : ""));
        const EepromTypes& part = *getEepromType(c.part);
        PipeRun run;
        const Bytes image = pattern(c.blank ? 128 : part.size, 2);
        run.setEeprom(c.blank ? Bytes(part.size, 0xFF) : pattern(part.size, 1));
        run.work.write("new.hex", toIntelHex(image));
        std::vector<std::string> args = c.words;
        args.insert(args.end(), {"-p", "new.hex"});

        const auto program = run.run(run.boardOptions(c.part), args);

        EXPECT_EQ(program.exit_status, 0) << program.out;
        EXPECT_LT(firstIndex(program.log, c.settings),
                  firstIndex(program.log, requestPrefix(0x40, part.eepromAccessType)));
        // With --i2c the clock goes out first, on its own, so that it serves the probe too.
        const bool clock_asked = c.words.size() >= 2 && c.words[0] == "--i2c";
        EXPECT_EQ(countRequests(program.log, requestPrefix(0x40, 0xC6)), clock_asked ? 2u : 1u);
        Bytes expected = image;
        expected.resize(part.size, 0xFF);
        EXPECT_EQ(run.eeprom(), expected);

        run.work.write("new.hex", toIntelHex(expected));
        const auto verify = run.run(run.boardOptions(c.part), {"--i2c", "100", "-v", "new.hex"});
        EXPECT_EQ(verify.exit_status, 0) << verify.out;
        EXPECT_EQ(countRequests(verify.log, requestPrefix(0x40, 0xC6)), 1u);
        EXPECT_TRUE(logHas(verify.log, settingsLogLine(0, 1)));
    }
}

// A firmware that does not identify itself cannot be told the clock: the run stops after its
// start, before any EEPROM request; without --i2c it gets no settings request at all.
TEST(OwnFirmware, TheI2cClockNeedsAFirmwareThatIdentifiesItself) {
    PipeRun run(Firmware::OwnWithoutIdentify);
    const Bytes old_contents = pattern(256, 1);
    run.setEeprom(old_contents);
    run.work.write("new.hex", toIntelHex(pattern(256, 2)));

    const auto refused =
        run.run(run.boardOptions("24LC02"), {"--i2c", "400", "-t", "24LC02", "-p", "new.hex"});

    EXPECT_EQ(refused.exit_status, 2) << refused.out;
    EXPECT_TRUE(refused.out.ends_with(
        "Firmware download OK\nError: --i2c needs a firmware that can be told the clock\n"
        "Hint: the EEPROM access firmware loaded does not answer the identify request (0xC6) of ours; "
        "leave --i2c out, or move Vend_Ax.hex away to use the installed one\n"))
        << refused.out;
    EXPECT_FALSE(logHas(refused.log, requestPrefix(0xC0, EepromRequest_Small)));
    EXPECT_FALSE(run.work.exists("saved_eeprom_image.hex"));

    const auto program = run.run(run.boardOptions("24LC02"), {"-t", "24LC02", "-p", "new.hex"});
    EXPECT_EQ(program.exit_status, 0) << program.out;
    EXPECT_FALSE(logHas(program.log, requestPrefix(0x40, 0xC6)));
    EXPECT_EQ(run.eeprom(), pattern(256, 2));
}

}  // namespace
}  // namespace board_test
