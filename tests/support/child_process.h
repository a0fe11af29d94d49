#pragma once

// A child process that a test acts on while it runs: started under resource limits, traced to a
// chosen moment and signalled there, waited for with a deadline.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace test_support {

struct ChildOptions {
    std::filesystem::path cwd;
    // Each (resource, value) is set as both the soft and the hard limit of the child.
    std::vector<std::pair<int, rlim_t>> limits;
    // The child stops at its start under ptrace, for signalAfterExclusiveCreate.
    bool traced = false;
};

// Starts argv[0] (a path) with the arguments, standard input from /dev/null and both output
// streams captured, and every signal at its default action.
class ChildProcess {
public:
    ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }

    // For a traced child: runs it until a system call that created a file exclusively (an open
    // with O_CREAT and O_EXCL) has returned successfully, sends it the signal there and lets it
    // go on untraced. False when the child ended before that.
    bool signalAfterExclusiveCreate(int signal);

    // Waits for the end; a child still running after the timeout is killed with SIGKILL, which
    // its exit status then shows, and so is every process it started (its process group).
    ProcessResult wait(std::chrono::milliseconds timeout = std::chrono::seconds(60));

private:
    TempDir capture_;
    pid_t pid_ = -1;
    bool ended_ = false;
    int status_ = 0;
};

}  // namespace test_support
