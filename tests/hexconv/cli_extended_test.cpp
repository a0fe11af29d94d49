// The real hexconv binary with -x: both directions, single files and masks, and the errors with
// their line numbers, exit codes and untouched older outputs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "cli_text.h"
#include "hex_record.h"
#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace hexconv_test;
using test_support::hexRecord;
using test_support::ProcessResult;
using test_support::TempDir;

// As sdcc and boot loader builds write them: records out of order, a linear address record, a
// start address record, LF line ends.
const std::string kForeignHex = hexRecord(0x00, 0x0010, {0x33}) + "\n" +
                                hexRecord(0x00, 0x0000, {0x11, 0x22}) + "\n" +
                                hexRecord(0x04, 0, {0x00, 0x01}) + "\n" + hexRecord(0x00, 0x0000, {0x44}) +
                                "\n" + hexRecord(0x05, 0, {0x00, 0x00, 0x01, 0x00}) + "\n:00000001FF\n";
const std::string kForeignBin =
    "\x11\x22" + std::string(14, '\xFF') + "\x33" + std::string(0xFFEF, '\xFF') + "\x44";

TEST(HexconvCliExtended, ConvertsForeignHexThatTheDefaultModeRefuses) {
    TempDir dir;
    dir.write("boot.hex", kForeignHex);
    ProcessResult r = runIn(dir.path(), {"boot.hex"});
    EXPECT_EQ(r.exit_status, 252);
    EXPECT_FALSE(dir.exists("boot.bin"));

    for (const char* option : {"-x", "-X"}) {
        r = runIn(dir.path(), {"boot.hex", option});
        EXPECT_EQ(r.exit_status, 0) << option;
        EXPECT_EQ(r.out, kBanner + line("boot.hex --> boot.bin") + converted(1)) << option;
        EXPECT_TRUE(dir.read("boot.bin") == kForeignBin) << option;
        fs::remove(dir / "boot.bin");
    }
}

TEST(HexconvCliExtended, BinaryPast64KibibytesAndBack) {
    TempDir dir;
    std::string image(0x10000 + 40, '\x00');
    for (std::size_t i = 0; i < image.size(); ++i) {
        image[i] = static_cast<char>(i * 7 + i / 251);
    }
    dir.write("big.bin", image);
    ProcessResult r = runIn(dir.path(), {"big.bin", "-x", "-s", "-w=32"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    const std::string text = dir.read("big.hex");
    EXPECT_NE(text.find(":020000040001F9\r\n:20000000"), std::string::npos);

    r = runIn(dir.path(), {"big.hex", "-x", "-s", "-o=back.bin"});
    ASSERT_EQ(r.exit_status, 0) << r.out;
    EXPECT_TRUE(dir.read("back.bin") == image);
}

TEST(HexconvCliExtended, UpTo64KibibytesTheOutputIsTheDefaultModes) {
    TempDir dir;
    std::string image(0x10000, '\xFF');
    image[5] = '\x01';
    image[0x8000] = '\x02';
    dir.write("img.bin", image);
    ASSERT_EQ(runIn(dir.path(), {"img.bin", "-s", "-o=default.hex"}).exit_status, 0);
    ASSERT_EQ(runIn(dir.path(), {"img.bin", "-s", "-x", "-o=extended.hex"}).exit_status, 0);
    EXPECT_EQ(dir.read("extended.hex"), dir.read("default.hex"));
}

TEST(HexconvCliExtended, MaskConvertsEveryFile) {
    TempDir dir;
    fs::create_directory(dir / "out");
    dir.write("a.hex", kForeignHex);
    dir.write("b.hex", ":0100000011EE\r\n:00000001FF");
    const ProcessResult r = runIn(dir.path(), {"*.hex", "-x", "-o=out"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, kBanner + line("a.hex --> out/a.bin") + line("b.hex --> out/b.bin") + converted(2));
    EXPECT_TRUE(dir.read("out/a.bin") == kForeignBin);
    EXPECT_EQ(dir.read("out/b.bin"), "\x11");
}

struct ErrorCase {
    std::string what;
    std::string input_name, input;
    std::string message;
    int exit_status;
};

// Every error names the line; no output appears and an older file of the output's name stays.
TEST(HexconvCliExtended, ErrorsNameTheLineAndKeepOlderOutput) {
    const std::string good = hexRecord(0x00, 0x0000, {0x01, 0x02}) + "\r\n";
    const ErrorCase cases[] = {
        {"not a record", "x.hex", good + good + "oops\r\n",
         "Input hex file \"x.hex\", line 3: not an Intel HEX record", 252},
        {"checksum", "x.hex", good + ":0100000011EF\r\n", "Input hex file \"x.hex\", line 2: wrong checksum",
         252},
        {"unsupported type", "x.hex", "\n\n" + hexRecord(0x06, 0, {}) + "\n",
         "Input hex file \"x.hex\", line 3: unsupported record type 06", 253},
        {"count of an address record", "x.hex", hexRecord(0x04, 0, {0x01}) + "\n",
         "Input hex file \"x.hex\", line 1: a record of type 04 must hold 2 data bytes", 252},
        {"disagreeing overlap", "x.hex",
         good + hexRecord(0x00, 0x0010, {0x05}) + "\r\n" + hexRecord(0x00, 0x0001, {0x09}) + "\r\n",
         "Input hex file \"x.hex\", line 3: the byte at address 0x000001 differs from the one that line 1 "
         "put there",
         252},
        {"past 16 MiB", "x.hex",
         good + hexRecord(0x04, 0, {0x08, 0x00}) + "\n" + hexRecord(0x00, 0, {1, 2}) + "\n",
         "Input hex file \"x.hex\", line 3: address 0x8000001 is at or past the 16 MiB limit of -x "
         "(0x1000000)",
         252},
        {"segment crossed", "x.hex",
         hexRecord(0x02, 0, {0x10, 0x00}) + "\n" + hexRecord(0x00, 0xFFFF, {1, 2}) + "\n",
         "Input hex file \"x.hex\", line 2: the data record runs past the end of the 64 KiB segment of its "
         "extended segment address",
         252},
        {"mixed bases", "x.hex",
         hexRecord(0x04, 0, {0x00, 0x01}) + "\n" + hexRecord(0x02, 0, {0x00, 0x00}) + "\n" + good,
         "Input hex file \"x.hex\", line 3: the data record's address depends on an extended segment and an "
         "extended linear address at once",
         252},
        {"binary past 16 MiB", "x.img", std::string(0x1000001, '\x5A'),
         "Input binary file \"x.img\" is too large (more than 16777216 bytes)", 252},
    };
    for (const auto& c : cases) {
        TempDir work;
        work.write(c.input_name, c.input);
        const std::string output_name = c.input_name == "x.hex" ? "x.bin" : "x.hex";
        work.write(output_name, "older output");
        const ProcessResult r = runIn(work.path(), {c.input_name, "-x", "-s", "-o=" + output_name});
        EXPECT_EQ(r.exit_status, c.exit_status) << c.what;
        EXPECT_EQ(r.out, error(c.message)) << c.what;
        EXPECT_EQ(work.read(output_name), "older output") << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 2) << c.what;
    }
}

// A download cut short must not become a short image: an empty input, or HEX text that ends
// before its end record, is refused; the older output stays. (The default mode converts both as
// it always has: HexconvCli.SingleFileConversions.)
TEST(HexconvCliExtended, CutFilesAreRefused) {
    const std::string records = hexRecord(0x04, 0, {0x00, 0x00}) + "\r\n" + hexRecord(0x00, 0x0004, {0x03}) +
                                "\r\n" + hexRecord(0x00, 0x0000, {0x01, 0x02}) + "\r\n";
    const ErrorCase cases[] = {
        {"empty HEX", "x.hex", "", "Input hex file \"x.hex\" is empty", 252},
        {"cut after a whole line", "x.hex", records,
         "Input hex file \"x.hex\" ends without an end record (type 01)", 252},
        {"cut after a line without its line end", "x.hex", records.substr(0, records.size() - 2),
         "Input hex file \"x.hex\" ends without an end record (type 01)", 252},
        {"empty lines only", "x.hex", "\r\n\n",
         "Input hex file \"x.hex\" ends without an end record (type 01)", 252},
        {"empty binary", "x.img", "", "Input binary file \"x.img\" is empty", 252},
    };
    for (const auto& c : cases) {
        TempDir work;
        work.write(c.input_name, c.input);
        const std::string output_name = c.input_name == "x.hex" ? "x.bin" : "x.hex";
        work.write(output_name, "older output");
        const ProcessResult r = runIn(work.path(), {c.input_name, "-x", "-o=" + output_name});
        EXPECT_EQ(r.exit_status, c.exit_status) << c.what;
        EXPECT_EQ(r.out, kBanner + error(c.message)) << c.what;
        EXPECT_EQ(work.read(output_name), "older output") << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 2) << c.what;
    }
}

// In a mask the cut file ends the run like any other error: earlier outputs stay, none is made
// for the cut file or the files after it.
TEST(HexconvCliExtended, CutFileEndsAMask) {
    TempDir dir;
    dir.write("a.hex", kForeignHex);
    dir.write("b.hex", kForeignHex.substr(0, kForeignHex.find(":00000001FF")));
    dir.write("c.hex", kForeignHex);
    const ProcessResult r = runIn(dir.path(), {"*.hex", "-x"});
    EXPECT_EQ(r.exit_status, 252);
    EXPECT_EQ(r.out, kBanner + line("a.hex --> a.bin") +
                         error("Input hex file \"b.hex\" ends without an end record (type 01)"));
    EXPECT_TRUE(dir.read("a.bin") == kForeignBin);
    EXPECT_FALSE(dir.exists("b.bin"));
    EXPECT_FALSE(dir.exists("c.bin"));
}

}  // namespace
