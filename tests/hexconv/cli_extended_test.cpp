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
        {"end record alone", "x.hex", ":00000001FF\r\n", "Input hex file \"x.hex\" holds no data records",
         252},
        {"address records and empty data records only", "x.hex",
         hexRecord(0x04, 0, {0x00, 0x01}) + "\r\n" + hexRecord(0x00, 0x0010, {}) + "\r\n:00000001FF",
         "Input hex file \"x.hex\" holds no data records", 252},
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

// The default mode converts the end record alone to an empty binary, as it always has.
TEST(HexconvCliExtended, EndRecordAloneStaysEmptyWithoutExtendedMode) {
    TempDir dir;
    dir.write("x.hex", ":00000001FF\r\n");
    const ProcessResult r = runIn(dir.path(), {"x.hex", "-s"});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(dir.read("x.bin"), "");
}

// Each file of a mask goes the way its contents say, and its output's extension with it; -b on
// HEX text does what it says after a warning, which -s keeps quiet.
TEST(HexconvCliExtended, DirectionFollowsEachFilesContents) {
    TempDir dir;
    dir.write("a.ihx", kHex);
    dir.write("b.ihx", kBin);
    dir.write("c.ihx", "\r\n\n" + kHex);  // empty lines before the first record
    ProcessResult r = runIn(dir.path(), {"*.ihx", "-x"});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(r.out, kBanner + line("a.ihx --> a.bin") + line("b.ihx --> b.hex") + line("c.ihx --> c.bin") +
                         converted(3));
    EXPECT_EQ(dir.read("a.bin"), kBin);
    EXPECT_EQ(dir.read("b.hex"), kBinAsHex);

    r = runIn(dir.path(), {"a.ihx", "-x", "-b", "-o=wrapped.hex"});
    EXPECT_EQ(r.exit_status, 0) << r.out;
    EXPECT_EQ(r.out, kBanner +
                         line("Warning: \"a.ihx\" is Intel HEX text, converted as binary data all the same") +
                         line("a.ihx --> wrapped.hex") + converted(1));
    EXPECT_EQ(runIn(dir.path(), {"a.ihx", "-x", "-b", "-s", "-o=quiet.hex"}).out, "");
    EXPECT_EQ(runIn(dir.path(), {"wrapped.hex", "-x", "-s", "-o=back.ihx"}).exit_status, 0);
    EXPECT_EQ(dir.read("back.ihx"), kHex);

    // Without -x the extension decides, as it always has: the text is wrapped as data, silently.
    r = runIn(dir.path(), {"a.ihx"});
    EXPECT_EQ(r.out, kBanner + line("a.ihx --> a.hex") + converted(1));
    EXPECT_EQ(dir.read("a.hex"), dir.read("wrapped.hex"));
}

// -a and -r refuse what would leave the limits or cut out nothing; the older output stays.
TEST(HexconvCliExtended, PlacingAndCuttingRefusals) {
    struct Refusal {
        std::vector<std::string> args;
        std::string input_name, input, message;
    };
    const Refusal cases[] = {
        {{"-a=FFFFFC"},
         "x.img",
         kBin,
         "Input binary file \"x.img\" (5 bytes) placed at 0xFFFFFC runs past the 16 MiB limit of -x "
         "(0x1000000)"},
        {{"-r=5-FFFF"}, "x.hex", kHex, "Input hex file \"x.hex\" holds no data from 0x000005 to 0x00FFFF"},
        {{"-r=2-3"}, "x.hex", kHex, "Input hex file \"x.hex\" holds no data from 0x000002 to 0x000003"},
    };
    for (const Refusal& c : cases) {
        TempDir work;
        work.write(c.input_name, c.input);
        work.write("out", "older output");
        std::vector<std::string> args = {c.input_name, "-x", "-s", "-o=out"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult r = runIn(work.path(), args);
        EXPECT_EQ(r.exit_status, 252) << c.message;
        EXPECT_EQ(r.out, error(c.message));
        EXPECT_EQ(work.read("out"), "older output");
    }
}

// hexconv --info: one block for each file of each name or mask, in order, HEX by content; the
// fill byte of the image follows -fh.
TEST(HexconvCliExtended, InfoShowsEachFile) {
    TempDir dir;
    dir.write("boot.ihx", kForeignHex);
    dir.write("b.bin", kBin);
    dir.write("c.bin", kBin);
    dir.write("end.hex", ":00000001FF\r\n");
    dir.write("start.hex", hexRecord(0x03, 0, {0x12, 0x34, 0x00, 0x10}) + "\r\n" + kHex);
    dir.write("empty.bin", "");
    const std::string boot_block =
        "File: boot.ihx\r\n"
        "  Kind: Intel HEX, records of type 00 01 04 05\r\n"
        "  Data: 4 bytes in 3 ranges\r\n"
        "    0x000000-0x000001 (2 bytes)\r\n"
        "    0x000010-0x000010 (1 byte)\r\n"
        "    0x010000-0x010000 (1 byte)\r\n"
        "  Start address: 0x00000100 (type 05)\r\n";
    // CRC-32 figures of the images as zlib computes them.
    ProcessResult r = runIn(dir.path(), {"--info", "boot.ihx", "*.bin", "end.hex", "start.hex"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, boot_block +
                         "  Image: 65537 bytes from address 0, holes filled with FF\r\n"
                         "  CRC-32 of the image: 0x70F12C4B\r\n"
                         "File: b.bin\r\n"
                         "  Kind: binary\r\n"
                         "  Data: 5 bytes in 1 range\r\n"
                         "    0x000000-0x000004 (5 bytes)\r\n"
                         "  Image: 5 bytes\r\n"
                         "  CRC-32 of the image: 0x4AF4954F\r\n"
                         "File: c.bin\r\n"
                         "  Kind: binary\r\n"
                         "  Data: 5 bytes in 1 range\r\n"
                         "    0x000000-0x000004 (5 bytes)\r\n"
                         "  Image: 5 bytes\r\n"
                         "  CRC-32 of the image: 0x4AF4954F\r\n"
                         "File: empty.bin\r\n"
                         "  Kind: binary\r\n"
                         "  Data: none\r\n"
                         "  Image: 0 bytes\r\n"
                         "  CRC-32 of the image: 0x00000000\r\n"
                         "File: end.hex\r\n"
                         "  Kind: Intel HEX, records of type 01\r\n"
                         "  Data: none\r\n"
                         "  Image: 0 bytes\r\n"
                         "  CRC-32 of the image: 0x00000000\r\n"
                         "File: start.hex\r\n"
                         "  Kind: Intel HEX, records of type 00 01 03\r\n"
                         "  Data: 3 bytes in 2 ranges\r\n"
                         "    0x000000-0x000001 (2 bytes)\r\n"
                         "    0x000004-0x000004 (1 byte)\r\n"
                         "  Start address: 1234:0010 (CS:IP, type 03)\r\n"
                         "  Image: 5 bytes from address 0, holes filled with FF\r\n"
                         "  CRC-32 of the image: 0x4AF4954F\r\n");

    r = runIn(dir.path(), {"--info", "-FH=00", "boot.ihx"});
    EXPECT_EQ(r.out, boot_block +
                         "  Image: 65537 bytes from address 0, holes filled with 00\r\n"
                         "  CRC-32 of the image: 0xFFF6044A\r\n");

    // A file of scattered bytes: the first ranges and how many more.
    std::string scattered;
    for (unsigned a = 0; a < 40; ++a) {
        scattered += hexRecord(0x00, static_cast<std::uint16_t>(a * 2), {0x00}) + "\r\n";
    }
    dir.write("scattered.hex", scattered + ":00000001FF");
    r = runIn(dir.path(), {"--info", "scattered.hex"});
    EXPECT_NE(r.out.find("  Data: 40 bytes in 40 ranges\r\n    0x000000-0x000000 (1 byte)\r\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("    0x00001E-0x00001E (1 byte)\r\n    and 24 more\r\n  Image: 79 bytes"),
              std::string::npos)
        << r.out;

    // An image that starts with a boot record shows it, and whether the boot loader takes it.
    const std::string c2 = std::string("\xC2\xB4\x04\x13\x86\x01\x00\x41", 8);
    dir.write("c2.bin", c2 + std::string("\x00\x03\x00\x00\x02\x00\x10\x80\x01\xE6\x00\x00", 12));
    dir.write("demo.bin", c2 + "text after the header");
    dir.write("ids.hex",
              hexRecord(0x00, 0, {0xC0, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x01}) + "\n:00000001FF\n");
    r = runIn(dir.path(), {"--info", "c2.bin", "demo.bin", "ids.hex"});
    EXPECT_EQ(r.exit_status, 0);
    const std::string c2_line = "  Boot image: C2, 04B4:8613 DID 0001, config 0x41: 400 kHz, disconnect; ";
    EXPECT_NE(r.out.find(c2_line + "1 segment, 3 bytes of firmware, then starts the CPU\r\nFile: demo.bin"),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find(c2_line +
                         "0 segments, 0 bytes of firmware\r\n  Boot image problem: record 1 at EEPROM 0x0008 "
                         "has the length field 0x7465: the boot loader takes at most 1023 bytes (10 bits)\r\n"
                         "File: ids.hex"),
              std::string::npos)
        << r.out;
    EXPECT_TRUE(r.out.ends_with("  Boot image: C0, 0925:3881 DID 0000, config 0x01: 400 kHz\r\n")) << r.out;

    // A bad file ends the run with its error, after the blocks before it.
    dir.write("bad.hex", ":0100000011EF\r\n:00000001FF");
    r = runIn(dir.path(), {"--info", "b.bin", "bad.hex"});
    EXPECT_EQ(r.exit_status, 252);
    EXPECT_TRUE(r.out.ends_with("  CRC-32 of the image: 0x4AF4954F\r\nFile: bad.hex\r\n" +
                                error("Input hex file \"bad.hex\", line 1: wrong checksum")))
        << r.out;
}

}  // namespace
