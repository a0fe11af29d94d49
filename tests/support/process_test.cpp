#include "process.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "child_process.h"
#include "temp_dir.h"

using test_support::runProcess;

TEST(RunProcess, CapturesBothStreamsExitStatusAndWorkingDirectory) {
    test_support::TempDir dir;
    dir.write("input.txt", "from-file");
    auto result = runProcess({"/bin/sh", "-c", "cat input.txt; printf 'e\\r\\n' >&2; cat; exit 3"},
                             {.cwd = dir.path(), .env = {}, .stdin_data = "+stdin"});
    EXPECT_EQ(result.exit_status, 3);
    EXPECT_EQ(result.out, "from-file+stdin");
    EXPECT_EQ(result.err, "e\r\n");
}

TEST(RunProcess, ReportsSignalsAndPassesEnvironment) {
    auto result = runProcess({"/bin/sh", "-c", "printf %s \"$PROBE\"; kill -9 $$"},
                             {.cwd = {}, .env = {"PROBE=v1"}, .stdin_data = {}});
    EXPECT_EQ(result.out, "v1");
    EXPECT_EQ(result.exit_status, 128 + 9);
}

// Whether `pid` still runs: a process that was killed may stay a zombie until it is reaped.
bool runs(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return false;
    }
    const size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.size() > name_end + 2 && line[name_end + 2] != 'Z';
}

// A hung program below the child (vantrel under fx2sim) must not outlive a test's timeout.
TEST(ChildProcess, ATimeoutEndsWhatTheChildStartedToo) {
    test_support::TempDir dir;
    test_support::ChildProcess child(
        {"/bin/sh", "-c", "sleep 100 & echo $! > started; mv started grandchild; wait"},
        {.cwd = dir.path(), .limits = {}, .traced = false});
    for (int i = 0; i < 500 && !dir.exists("grandchild"); i++) {
        usleep(10000);
    }
    ASSERT_TRUE(dir.exists("grandchild"));
    const pid_t grandchild = std::stoi(dir.read("grandchild"));
    ASSERT_TRUE(runs(grandchild));

    const auto result = child.wait(std::chrono::milliseconds(100));

    EXPECT_EQ(result.exit_status, 128 + SIGKILL);
    for (int i = 0; i < 500 && runs(grandchild); i++) {
        usleep(10000);
    }
    EXPECT_FALSE(runs(grandchild));
}
