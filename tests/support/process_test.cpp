#include "process.h"

#include <gtest/gtest.h>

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
