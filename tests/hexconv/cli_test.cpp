#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "cli_text.h"
#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessResult;
using test_support::TempDir;

using namespace hexconv_test;

TEST_F(HexconvCli, NoArgumentsShowsUsage) {
    const ProcessResult r = run({});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(
        r.out,
        kBanner +
            "Usage:\r\n"
            "  " +
            fs::path(HEXCONV_BINARY).filename().string() +
            " <input> [-b|-h] [-fh=XX] [-s] [-w=N] [-o=FN]\r\n"
            "where (in any order):\r\n"
            "  input  : input file name (may be filemask for group conversion)\r\n"
            "  -b     : input file is binary, convert to IntelHex format\r\n"
            "  -h     : input file is IntelHex, convert to binary format\r\n"
            "  -s     : silent mode (no any output if no errors)\r\n"
            "  -fh=XX : allowed only for -h option, fill address holes byte XX (hex, default FF)\r\n"
            "  -w=N   : allowed only for -h option, set count of bytes in one string to N (decimal 8..255, "
            "default 16)\r\n"
            "  -o=FN  : set output file name to \"FN\"\r\n"
            "           if the input file name is filemask, then the output file name is used as output "
            "folder name\r\n"
            "\r\n"
            "If multiple identical options are given, the value of the last one is taken.\r\n"
            "If both options -b and -h not specified and input file extension is \".hex\", does convert to "
            "binary format, else convert to IntelHex format.\r\n"
            "If no output file specified, the same filename and path as the input file is used, but the "
            "extension is changed to \".bin\" or \".hex\" depending on type of conversion.\r\n"
            "WARNING: Output file rewrited if exists!\r\n"
            "If the file name or path contains spaces, enclose it in quotation marks.\r\n");
}

// Every refusal of the command line: exit status 255 (-1), nothing written.
TEST_F(HexconvCli, CommandLineErrors) {
    dir.write("a.hex", kHex);
    const RefusedCase cases[] = {
        {{""}, kBanner + error("input file \"\" not found")},
        {{"-s"}, error("input file \"\" not found")},
        {{"missing.hex"}, kBanner + error("input file \"missing.hex\" not found")},
        {{"a.hex", "b.hex"}, error("only one input filee allowed")},
        {{"a.hex", "-Y"}, error("invalid option or file \"y\"")},
        {{"a.hex", "-"}, error("invalid option or file \"\"")},
        {{"a.hex", "-w=7"}, error("in option -w count of bytes must be in 8...255 range")},
        {{"a.hex", "-w=256"}, error("in option -w count of bytes must be in 8...255 range")},
        {{"a.hex", "-w=abc"}, kBanner + error("invalid value for option -w: \"abc\"")},
        {{"a.hex", "-w=99999999999"}, kBanner + error("invalid value for option -w: \"99999999999\"")},
        {{"-s", "a.hex", "-w=abc"}, error("invalid value for option -w: \"abc\"")},
        {{"a.hex", "-fh=zz"}, error("invalid byte value \"zz\"")},
        {{"a.hex", "-fh="}, error("invalid byte value \"\"")},
        {{"a.hex", "-FH=-1"}, error("invalid byte value \"-1\"")},
        {{"a.hex", "-b", "-h", "-q"}, error("invalid option or file \"q\"")},
        {{"a.hex", "-b", "-H"}, error("both options -b and -h together are not allowed")},
        {{"*.none"}, kBanner + error("input file \"*.none\" not found")},
        {{"a.hex", "-o=./a.hex", "-h"}, kBanner + error("output file must not equal to input file")},
    };
    for (const auto& c : cases) {
        const ProcessResult r = run(c.args);
        const std::string shown = c.args.empty() ? "" : c.args.back();
        EXPECT_EQ(r.out, c.out) << shown;
        EXPECT_EQ(r.exit_status, 255) << shown;
        EXPECT_EQ(entries(), std::vector<std::string>{"a.hex"}) << shown;
    }
    EXPECT_EQ(dir.read("a.hex"), kHex);
}

struct SingleFileCase {
    std::vector<std::string> args;
    std::string input_name, input;
    std::string output_name, output;
    std::string out;
};

TEST_F(HexconvCli, SingleFileConversions) {
    const std::string hex8 = ":080000000001020304050607DC\r\n:020008000809E5\r\n:00000001FF";
    const SingleFileCase cases[] = {
        {{"a.hex"}, "a.hex", kHex, "a.bin", kBin, kBanner + line("a.hex --> a.bin") + converted(1)},
        {{"a.hex", "-s"}, "a.hex", kHex, "a.bin", kBin, ""},
        {{"a.bin"}, "a.bin", kBin, "a.hex", kBinAsHex, kBanner + line("a.bin --> a.hex") + converted(1)},
        {{"a.bin", "-o=Out.HEX"},
         "a.bin",
         kBin,
         "out.hex",
         kBinAsHex,
         kBanner + line("a.bin --> out.hex") + converted(1)},
        {{"A.HEX", "-h"}, "A.HEX", kHex, "A.bin", kBin, kBanner + line("A.HEX --> A.bin") + converted(1)},
        {{"data.txt", "-h", "-fh=1AB"},
         "data.txt",
         kHex,
         "data.bin",
         "\x01\x02\xAB\xAB\xAA",
         kBanner + line("data.txt --> data.bin") + converted(1)},
        {{"-b", "-w=8", "-s", "-fh=00", "x.img"},
         "x.img",
         std::string("\0\1\2\3\4\5\6\7\x08\x09", 10),
         "x.hex",
         hex8,
         ""},
        {{"-w=16", "-w=8", "-s", "x.img"},
         "x.img",
         std::string("\0\1\2\3\4\5\6\7\x08\x09", 10),
         "x.hex",
         hex8,
         ""},
        {{"-dash.bin"},
         "-dash.bin",
         kBin,
         "-dash.hex",
         kBinAsHex,
         kBanner + line("-dash.bin --> -dash.hex") + converted(1)},
        {{"nohead.hex", "-s"}, "nohead.hex", ":020000000102FB\r\n", "nohead.bin", "\x01\x02", ""},
        {{"empty.hex", "-s"}, "empty.hex", "", "empty.bin", "", ""},
        {{"empty.bin", "-s"}, "empty.bin", "", "empty.hex", "", ""},
    };
    for (const auto& c : cases) {
        TempDir work;
        work.write(c.input_name, c.input);
        const ProcessResult r = runIn(work.path(), c.args);
        EXPECT_EQ(r.exit_status, 0) << c.input_name;
        EXPECT_EQ(r.out, c.out) << c.input_name;
        ASSERT_TRUE(work.exists(c.output_name)) << c.output_name;
        EXPECT_EQ(work.read(c.output_name), c.output) << c.output_name;
        EXPECT_EQ(work.read(c.input_name), c.input) << c.input_name;
    }
}

TEST_F(HexconvCli, MaskConvertsInNameOrderAndSkipsDirectories) {
    dir.write("b.hex", kHex);
    dir.write("a.hex", ":0100000011EE\r\n:00000001FF");
    dir.write("c[1].hex", kHex);
    fs::create_directory(dir / "d.hex");
    const ProcessResult r = run({"*.hex"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, kBanner + line("a.hex --> a.bin") + line("b.hex --> b.bin") +
                         line("c[1].hex --> c[1].bin") + converted(3));
    EXPECT_EQ(dir.read("a.bin"), "\x11");
    EXPECT_EQ(dir.read("b.bin"), kBin);
    EXPECT_EQ(dir.read("c[1].bin"), kBin);
}

TEST_F(HexconvCli, MaskDirectionComesFromTheFirstFile) {
    dir.write("a.hex", kHex);
    dir.write("b.txt", kHex);
    const ProcessResult r = run({"?.*", "-s"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(dir.read("a.bin"), kBin);
    EXPECT_EQ(dir.read("b.bin"), kBin);
}

TEST_F(HexconvCli, MaskOutputFolders) {
    struct Case {
        std::string out_option;
        std::string out_a, out_b;
    };
    const Case cases[] = {
        {"-o=out", "out/a.bin", "out/b.bin"},
        {"-o=out/", "out/a.bin", "out/b.bin"},
        {"-o=OUT/../out", "out/../out/a.bin", "out/../out/b.bin"},
    };
    for (const auto& c : cases) {
        TempDir work;
        fs::create_directory(work / "in");
        fs::create_directory(work / "out");
        work.write("in/a.hex", kHex);
        work.write("in/b.hex", kHex);
        const ProcessResult r = runIn(work.path(), {"in/*.hex", c.out_option});
        EXPECT_EQ(r.exit_status, 0) << c.out_option;
        EXPECT_EQ(r.out,
                  kBanner + line("in/a.hex --> " + c.out_a) + line("in/b.hex --> " + c.out_b) + converted(2))
            << c.out_option;
        EXPECT_TRUE(work.exists(c.out_a) && work.exists(c.out_b)) << c.out_option;
    }
}

// A mask's -o= value must be an existing folder: anything else is refused before any output.

TEST_F(HexconvCli, DirectoryInputConvertsNothing) {
    fs::create_directory(dir / "folder.hex");
    const ProcessResult r = run({"folder.hex"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_EQ(r.out, kBanner + converted(0));
}

struct FailureCase {
    std::string what;
    std::vector<std::string> args;
    std::string input_name, input;
    std::string out;
    int exit_status;
};

// A failing conversion leaves no output and keeps an older file of the output's name.
TEST_F(HexconvCli, FailedConversionsKeepOlderOutput) {
    const std::string older = "older output";
    std::string wrapping;  // every record wraps past FFFF: 64 KiB of binary per line
    for (int i = 0; i < 2000; ++i) {
        wrapping += ":01FFFF005AA7\r\n";
    }
    const FailureCase cases[] = {
        {"unsupported record",
         {"x.hex"},
         "x.hex",
         ":0100000011EE\r\n:020000040000FA\r\n:00000001FF",
         kBanner + error("Input hex file \"x.hex\" contains unsupported records"),
         253},
        {"bad checksum",
         {"x.hex"},
         "x.hex",
         ":0100000011EF\r\n:00000001FF",
         kBanner + error("Input hex file \"x.hex\" is'nt IntelHex format or corrupted"),
         252},
        {"not hex at all",
         {"x.hex", "-s"},
         "x.hex",
         "hello",
         error("Input hex file \"x.hex\" is'nt IntelHex format or corrupted"),
         252},
        {"binary from hex beyond 16 MiB",
         {"x.hex"},
         "x.hex",
         wrapping + ":00000001FF",
         kBanner + error("Input hex file \"x.hex\" gives a binary image larger than 16777216 bytes"),
         252},
        {"binary beyond 64 KiB",
         {"x.img", "-o=x.hex"},
         "x.img",
         std::string(0x10001, '\x5A'),
         kBanner + error("Input binary file \"x.img\" is too large (more than 65536 bytes)"),
         252},
    };
    for (const auto& c : cases) {
        TempDir work;
        work.write(c.input_name, c.input);
        const std::string output_name = c.input_name == "x.hex" ? "x.bin" : "x.hex";
        work.write(output_name, older);
        const ProcessResult r = runIn(work.path(), c.args);
        EXPECT_EQ(r.exit_status, c.exit_status) << c.what;
        EXPECT_EQ(r.out, c.out) << c.what;
        EXPECT_EQ(work.read(output_name), older) << c.what;
        EXPECT_EQ(std::distance(fs::directory_iterator(work.path()), fs::directory_iterator()), 2) << c.what;
    }
}

TEST_F(HexconvCli, FullSixtyFourKibibyteBinaryConverts) {
    dir.write("full.bin", std::string(0x10000, '\x5A'));
    const ProcessResult r = run({"full.bin", "-s"});
    EXPECT_EQ(r.exit_status, 0);
    EXPECT_TRUE(dir.read("full.hex").ends_with(":10FFF0005A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A61\r\n:00000001FF"));
}

TEST_F(HexconvCli, FileErrors) {
    dir.write("a.hex", kHex);
    ProcessResult r = run({"a.hex", "-o=nodir/a.bin"});
    EXPECT_EQ(r.exit_status, 254);
    EXPECT_EQ(r.out, kBanner + error("Unable to create file \"nodir/a.bin\": No such file or directory"));

    fs::create_directory(dir / "taken");
    r = run({"a.hex", "-o=taken", "-s"});
    EXPECT_EQ(r.exit_status, 254);
    EXPECT_EQ(r.out, error("Unable to create file \"taken\": Is a directory"));
    EXPECT_TRUE(fs::is_empty(dir / "taken"));
    EXPECT_EQ(entries(), (std::vector<std::string>{"a.hex", "taken"}));
}

TEST_F(HexconvCli, ErrorMidBatchKeepsEarlierOutputs) {
    dir.write("a.hex", kHex);
    dir.write("b.hex", "garbage");
    dir.write("c.hex", kHex);
    const ProcessResult r = run({"*.hex"});
    EXPECT_EQ(r.exit_status, 252);
    EXPECT_EQ(r.out, kBanner + line("a.hex --> a.bin") +
                         error("Input hex file \"b.hex\" is'nt IntelHex format or corrupted"));
    EXPECT_EQ(dir.read("a.bin"), kBin);
    EXPECT_FALSE(dir.exists("b.bin"));
    EXPECT_FALSE(dir.exists("c.bin"));
}

}  // namespace
