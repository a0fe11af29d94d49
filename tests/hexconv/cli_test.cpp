#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_fixture.h"
#include "cli_text.h"
#include "hex_record.h"
#include "process.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ProcessResult;
using test_support::TempDir;

using namespace hexconv_test;
using test_support::hexRecord;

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
        // The words of -x are unknown without it.
        {{"a.hex", "-a=100"}, error("invalid option or file \"a=100\"")},
        {{"a.hex", "-r=0-FF"}, error("invalid option or file \"r=0-ff\"")},
        {{"a.hex", "-a=zz", "-x"}, error("invalid address \"zz\" for option -a (hex, below 1000000)")},
        {{"a.hex", "-x", "-a=1000000"},
         error("invalid address \"1000000\" for option -a (hex, below 1000000)")},
        {{"a.hex", "-x", "-r=10"},
         error("invalid address range \"10\" for option -r (START-END in hex, START not above END, END below "
               "1000000)")},
        {{"a.hex", "-x", "-r=20-1f"},
         error("invalid address range \"20-1f\" for option -r (START-END in hex, START not above END, END "
               "below 1000000)")},
        {{"a.hex", "-x", "-a=0", "-r=0-1"}, error("options -a and -r together are not allowed")},
        {{"a.hex", "-x", "-a=0", "-h"}, error("option -a places a binary input and does not go with -h")},
        {{"a.hex", "-x", "-r=0-1", "-b"}, error("option -r cuts a HEX input and does not go with -b")},
        {{"--info"}, error("no input file given to --info")},
        {{"--info", "a.hex", "-x"}, error("invalid option or file \"x\" for --info")},
        {{"--info", "a.hex", "-fh=zz"}, error("invalid byte value \"zz\"")},
        {{"--info", "a.hex", "missing.hex"}, error("input file \"missing.hex\" not found")},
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
         kBanner + error("Input hex file \"x.hex\" contains unsupported records") +
             hint("line 2 \":020000040000FA\": a record of type 04, which only -x reads; -x reads this file"),
         253},
        {"bad checksum",
         {"x.hex"},
         "x.hex",
         ":0100000011EF\r\n:00000001FF",
         kBanner + error("Input hex file \"x.hex\" is'nt IntelHex format or corrupted") +
             hint("line 1 \":0100000011EF\": wrong checksum"),
         252},
        {"not hex at all",
         {"x.hex", "-s"},
         "x.hex",
         "hello",
         error("Input hex file \"x.hex\" is'nt IntelHex format or corrupted") +
             hint("line 1 \"hello\": not an Intel HEX data record"),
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
                         error("Input hex file \"b.hex\" is'nt IntelHex format or corrupted") +
                         hint("line 1 \"garbage\": not an Intel HEX data record"));
    EXPECT_EQ(dir.read("a.bin"), kBin);
    EXPECT_FALSE(dir.exists("b.bin"));
    EXPECT_FALSE(dir.exists("c.bin"));
}

// After the error line of a HEX input that the default mode refuses, one line names the first
// line at fault, shows it, and says whether -x reads the file.
TEST_F(HexconvCli, HintNamesTheFirstOffendingLine) {
    const std::string at_10 = hexRecord(0x00, 0x0010, {0x33});
    const std::string at_0 = hexRecord(0x00, 0x0000, {0x11, 0x22});
    const std::string corrupted = "is'nt IntelHex format or corrupted";
    const std::string unsupported = "contains unsupported records";
    struct HintCase {
        std::string what, input, message, hint;
        int exit_status;
    };
    const HintCase cases[] = {
        {"records out of order, as sdcc writes them", at_10 + "\n" + at_0 + "\n:00000001FF\n", corrupted,
         "line 2 \"" + at_0 +
             "\": its address lies below 0011, where the record before it ended (records out of address "
             "order "
             "or overlapping); -x reads this file",
         252},
        {"overlap that disagrees", at_0 + "\r\n" + hexRecord(0x00, 0x0001, {0x99}) + "\r\n:00000001FF",
         corrupted,
         "line 2 \"" + hexRecord(0x00, 0x0001, {0x99}) +
             "\": its address lies below 0002, where the record before it ended (records out of address "
             "order "
             "or overlapping)",
         252},
        {"empty line", at_0 + "\r\n\r\n:00000001FF", corrupted,
         "line 2 \"\": an empty line; -x reads this file", 252},
        {"end record in lower case", at_0 + "\r\n:00000001ff", unsupported,
         "line 2 \":00000001ff\": an end record other than exactly :00000001FF; -x reads this file", 253},
        {"end record and a blank", at_0 + "\r\n:00000001FF ", unsupported,
         "line 2 \":00000001FF \": an end record other than exactly :00000001FF", 253},
        {"binary data", "\x01\x02" + std::string(60, 'x') + "\r\n", corrupted,
         "line 1 \"??" + std::string(46, 'x') + "...\": not an Intel HEX data record", 252},
    };
    for (const HintCase& c : cases) {
        dir.write("x.hex", c.input);
        const ProcessResult r = run({"x.hex", "-s"});
        EXPECT_EQ(r.exit_status, c.exit_status) << c.what;
        EXPECT_EQ(r.out, error("Input hex file \"x.hex\" " + c.message) + hint(c.hint)) << c.what;
        EXPECT_FALSE(dir.exists("x.bin")) << c.what;
    }
}

}  // namespace
