// --help and --version of vantrel, hexconv and fx2sim: each program's own usage text on standard
// output with status 0 (hexconv's followed by its extended mode, which that text leaves out), and
// the CMake project version; both only as the one word.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace {

using test_support::ProcessResult;

ProcessResult run(const test_support::TempDir& dir, const std::string& program,
                  std::vector<std::string> args) {
    args.insert(args.begin(), program);
    return test_support::runProcess(args, {.cwd = dir.path(), .env = {}, .stdin_data = {}});
}

std::string withoutFirstLine(const std::string& text) {
    const auto end = text.find('\n');
    return end == std::string::npos ? "" : text.substr(end + 1);
}

struct Program {
    const char* name;
    const char* path;
    const char* line_end;
    // The usage text as the program shows it today without --help.
    std::string (*usage_shown_elsewhere)(const test_support::TempDir& dir);
    // An option that --help describes after that usage text, which must stay as it is.
    const char* help_adds = nullptr;
};

const Program PROGRAMS[] = {
    {"vantrel", VANTREL_PATH, "\n",
     [](const test_support::TempDir& dir) { return run(dir, VANTREL_PATH, {}).err; }, "    vantrel --list"},
    {"hexconv", HEXCONV_PATH, "\r\n",
     [](const test_support::TempDir& dir) { return run(dir, HEXCONV_PATH, {}).out; },
     "  -x     : extended mode"},
    // After a bad option: its reason on the first line, then the usage text.
    {"fx2sim", FX2SIM_PATH, "\n",
     [](const test_support::TempDir& dir) {
         return withoutFirstLine(run(dir, FX2SIM_PATH, {"--bogus"}).err);
     }},
};

TEST(HelpAndVersion, AsTheOnlyWordGoToStandardOutputWithStatusZero) {
    for (const Program& program : PROGRAMS) {
        SCOPED_TRACE(program.name);
        test_support::TempDir dir;
        const std::string usage = program.usage_shown_elsewhere(dir);
        ASSERT_NE(usage.find("sage"), std::string::npos) << usage;

        const ProcessResult help = run(dir, program.path, {"--help"});
        EXPECT_EQ(help.exit_status, 0);
        EXPECT_EQ(help.out.substr(0, usage.size()), usage);
        const std::string added = help.out.substr(std::min(usage.size(), help.out.size()));
        if (program.help_adds == nullptr) {
            EXPECT_EQ(added, "");
        } else {
            EXPECT_NE(added.find(program.help_adds), std::string::npos) << added;
        }
        EXPECT_EQ(help.err, "");

        const ProcessResult version = run(dir, program.path, {"--version"});
        EXPECT_EQ(version.exit_status, 0);
        EXPECT_EQ(version.out, std::string(program.name) + " " + EXPECTED_VERSION + program.line_end);
        EXPECT_EQ(version.err, "");
        EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    }
}

// Next to other words, or spelt otherwise, they are what they were before: refused words.
TEST(HelpAndVersion, AnywhereElseTheyAreOrdinaryWords) {
    const struct {
        const char* path;
        std::vector<std::string> args;
        int status;
        std::string out_start;
        std::string err_start;
    } cases[] = {
        {VANTREL_PATH, {"--help", "-r", "x"}, 2, "Error: Wrong number of arguments\n", "\nUsage: "},
        {VANTREL_PATH, {"--HELP"}, 2, "Error: Illegal arguments '--HELP'\n", "\nUsage: "},
        {VANTREL_PATH,
         {"-t", "24LC02", "--version", "x.hex"},
         2,
         "Error: Illegal arguments '--version'\n",
         "\nUsage: "},
        {HEXCONV_PATH, {"--version", "a.hex"}, 255, "Error: invalid option or file \"-version\".\r\n", ""},
        {HEXCONV_PATH, {"-help"}, 255, "Error: invalid option or file \"help\".\r\n", ""},
        {FX2SIM_PATH, {"--help", "--", "/bin/true"}, 125, "", "fx2sim: unknown option '--help'\n"},
        {FX2SIM_PATH, {"--version", "--", "/bin/true"}, 125, "", "fx2sim: unknown option '--version'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path + (" " + c.args.front()));
        test_support::TempDir dir;
        const ProcessResult result = run(dir, c.path, c.args);
        EXPECT_EQ(result.exit_status, c.status);
        EXPECT_EQ(result.out.substr(0, c.out_start.size()), c.out_start);
        EXPECT_EQ(result.err.substr(0, c.err_start.size()), c.err_start);
    }
}

}  // namespace
