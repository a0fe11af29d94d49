#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace test_support {

struct ProcessResult {
    // The exit status as the shell shows it (0-255), or 128 + signal number when the
    // process was killed by a signal.
    int exit_status = -1;
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::filesystem::path cwd;
    // "NAME=value" entries added to (or replacing those of) the current environment.
    std::vector<std::string> env;
    // Bytes fed to the child's standard input (empty: /dev/null).
    std::string stdin_data;
};

// Runs argv[0] (a path, not searched in PATH) with the given arguments and waits for it.
// Standard output and standard error are captured separately, byte for byte.
ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options = {});

}  // namespace test_support
