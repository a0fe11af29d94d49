#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/files/file_system.h"
#include "process.h"
#include "temp_dir.h"

namespace {

struct RefusedRun {
    std::vector<std::string> words;
    bool usage;
    std::string out;
};

void PrintTo(const RefusedRun& c, std::ostream* os) {
    *os << testing::PrintToString(c.words);
}

class VantrelRefuses : public testing::TestWithParam<RefusedRun> {};

// The command line is refused before any USB access, so these runs need no board.
TEST_P(VantrelRefuses, WithErrorLineAndCommandLineStatus) {
    const RefusedRun& c = GetParam();
    test_support::TempDir dir;
    std::vector<std::string> argv{VANTREL_PATH};
    argv.insert(argv.end(), c.words.begin(), c.words.end());

    test_support::ProcessOptions options;
    options.cwd = dir.path();
    const test_support::ProcessResult result = test_support::runProcess(argv, options);
    EXPECT_EQ(result.exit_status, 2);
    // The console's lines end as the system's text does (CR LF on Windows).
    EXPECT_EQ(result.out, platform::textFileBytes(c.out));
    if (c.usage) {
        EXPECT_NE(result.err.find(
                      platform::textFileBytes("\nUsage: \n    vantrel -t <eeprom_type> -r <filename> \n")),
                  std::string::npos)
            << result.err;
    } else {
        EXPECT_EQ(result.err, "");
    }
    EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "a refused run must create no file";
}

INSTANTIATE_TEST_SUITE_P(
    CommandLines, VantrelRefuses,
    testing::Values(
        RefusedRun{{}, true, "Error: Wrong number of arguments\n"},
        RefusedRun{{"-t", "24LC02", "-t", "24LC04"}, false, "Error: Conflicting options\n"},
        RefusedRun{{"-t", "24LC02", "-R", "out.hex"}, true, "Error: Illegal arguments '-R'\n"},
        RefusedRun{{"-t", "24LC1025", "-r", "out.hex"}, true, "Error: Unknown EEPROM type '24LC1025'\n"}));

}  // namespace
