// The write order on a simulated 24LC128 that holds a C2 firmware: a run stopped by a signal or
// cut by an unplug at any of its write transfers leaves the old image, which boots as before, or
// no boot record, with which the board enumerates as the bare chip; never a mix of the two. And a
// new identity for such a board takes three write transfers.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>

#include "board/board.h"
#include "boot_image.h"
#include "pipe_run.h"
#include "program_image.h"

namespace board_test {
namespace {

const std::string WRITE_BLOCK = requestPrefix(0x40, 0xA9);

// The test firmware that answers GET_DESCRIPTOR, under the ids of its device descriptor.
Bytes descriptorFirmware(uint16_t vid, uint16_t pid) {
    Bytes code = test_support::programImage(TEST_PROGRAM_DIR "/descriptors.bin");
    code[0x108] = static_cast<uint8_t>(vid);
    code[0x109] = static_cast<uint8_t>(vid >> 8);
    code[0x10A] = static_cast<uint8_t>(pid);
    code[0x10B] = static_cast<uint8_t>(pid >> 8);
    return code;
}

Bytes c2Part(const fx2boot::BootIds& ids, const std::vector<fx2boot::FirmwareSegment>& segments) {
    Bytes contents(16384, 0xFF);
    const Bytes image = fx2boot::encodeC2(ids, 0, segments);
    std::copy(image.begin(), image.end(), contents.begin());
    return contents;
}

// How a board with these EEPROM contents enumerates at its next power-up.
std::string enumeratesAs(const RunFolders& run) {
    fx2sim::BoardConfig config;
    config.eeprom_file = run.board / "eeprom.bin";
    const fx2sim::Enumeration found = fx2sim::Board(config).enumerate();
    if (!found.present) return "nothing: " + found.absence;
    char ids[16];
    std::snprintf(ids, sizeof ids, "%04X:%04X", found.vid, found.pid);
    return ids;
}

size_t writesLogged(const RunResult& result) {
    return static_cast<size_t>(
        std::count_if(result.log.begin(), result.log.end(),
                      [](const std::string& line) { return line.starts_with(WRITE_BLOCK); }));
}

TEST(WriteOrder, AStopOrAnUnplugAtAnyWriteLeavesTheOldBootRecordOrNone) {
    const Bytes old_contents = c2Part({0x0925, 0x3881, 0}, {{0, descriptorFirmware(0x0925, 0x3881)}});
    const Bytes new_contents =
        c2Part({0x2A0E, 0x0021, 0}, {{0, descriptorFirmware(0x2A0E, 0x0021)}, {0x1000, pattern(700, 3)}});
    PipeRun clean;
    clean.setEeprom(old_contents);
    ASSERT_EQ(enumeratesAs(clean), "0925:3881");
    clean.work.write("new.hex", toIntelHex(new_contents));
    const auto sim = clean.boardOptions("24LC128");
    const auto whole = clean.run(sim, {"-t", "24LC128", "-p", "new.hex"});
    ASSERT_EQ(whole.exit_status, 0) << whole.out;
    ASSERT_EQ(clean.eeprom(), new_contents);
    EXPECT_EQ(enumeratesAs(clean), "2A0E:0021");
    std::vector<size_t> write_numbers;  // 1-based, as --fail-at counts them
    for (size_t i = 0; i < whole.log.size(); ++i) {
        if (whole.log[i].starts_with(WRITE_BLOCK)) write_numbers.push_back(i + 1);
    }
    ASSERT_GE(write_numbers.size(), 4u);
    EXPECT_EQ(whole.log[write_numbers.front() - 1], WRITE_BLOCK + " 0000 0000 0001 OK FF");
    EXPECT_EQ(whole.log[write_numbers.back() - 1], WRITE_BLOCK + " 0000 0000 0001 OK C2");

    for (const size_t number : write_numbers) {
        SCOPED_TRACE(number);
        PipeRun unplugged;
        unplugged.setEeprom(old_contents);
        unplugged.work.write("new.hex", toIntelHex(new_contents));
        std::vector<std::string> options = unplugged.boardOptions("24LC128");
        options.insert(options.end(), {"--fail-at", std::to_string(number) + ":unplug"});
        const auto cut = unplugged.run(options, {"-t", "24LC128", "-p", "new.hex"});
        EXPECT_NE(cut.exit_status, 0);
        const bool first = number == write_numbers.front();
        EXPECT_EQ(unplugged.eeprom() == old_contents, first);
        EXPECT_EQ(enumeratesAs(unplugged), first ? "0925:3881" : "04B4:8613");

        PipeRun stopped;
        stopped.setEeprom(old_contents);
        stopped.work.write("new.hex", toIntelHex(new_contents));
        size_t seen = 0;
        const auto stop =
            stopped.runSignalled(stopped.boardOptions("24LC128"), {"-t", "24LC128", "-p", "new.hex"}, SIGTERM,
                                 [&](const std::string&) { return ++seen == number; });
        ASSERT_TRUE(stop.signal_sent);
        EXPECT_EQ(writesLogged(stop),
                  static_cast<size_t>(std::find(write_numbers.begin(), write_numbers.end(), number) -
                                      write_numbers.begin()) +
                      1);
        const bool last = number == write_numbers.back();
        EXPECT_EQ(stopped.eeprom() == new_contents, last);
        EXPECT_EQ(enumeratesAs(stopped), last ? "2A0E:0021" : "04B4:8613");
    }
}

TEST(WriteOrder, ANewIdentityForAC2FirmwareIsThreeWrites) {
    const Bytes old_contents = c2Part({0x0925, 0x3881, 0}, {{0, pattern(5000, 1)}});
    PipeRun run;
    run.setEeprom(old_contents);
    const auto result = run.run(run.boardOptions("24LC128"), {"-t", "24LC128", "--ids", "2A0E:0021"});
    ASSERT_EQ(result.exit_status, 0) << result.out;
    std::vector<std::string> writes;
    std::copy_if(result.log.begin(), result.log.end(), std::back_inserter(writes),
                 [](const std::string& line) { return line.starts_with(WRITE_BLOCK); });
    ASSERT_EQ(writes.size(), 3u);
    EXPECT_EQ(writes[0], WRITE_BLOCK + " 0000 0000 0001 OK FF");
    EXPECT_TRUE(writes[1].starts_with(WRITE_BLOCK + " 0001 0000 003F OK 0E2A2100")) << writes[1];
    EXPECT_EQ(writes[2], WRITE_BLOCK + " 0000 0000 0001 OK C2");
    EXPECT_NE(result.out.find("\nProgramming\n.\n"), std::string::npos) << "one block differed";
}

}  // namespace
}  // namespace board_test
