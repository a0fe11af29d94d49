#include "child_process.h"

#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace test_support {
namespace {

[[noreturn]] void throwErrno(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

bool createsExclusively(const __ptrace_syscall_info& info) {
    constexpr unsigned long long kExclusive = O_CREAT | O_EXCL;
    if (info.entry.nr == SYS_openat) {
        return (info.entry.args[2] & kExclusive) == kExclusive;
    }
#ifdef SYS_open
    if (info.entry.nr == SYS_open) {
        return (info.entry.args[1] & kExclusive) == kExclusive;
    }
#endif
    return false;
}

// In the child between fork and exec: only calls that are safe there.
[[noreturn]] void execChild(char* const* argv, const ChildOptions& options, const char* out,
                            const char* err) {
    // A group of its own, so that a timeout ends what it started too (vantrel under fx2sim).
    ::setpgid(0, 0);
    const int in_fd = ::open("/dev/null", O_RDONLY);
    const int out_fd = ::open(out, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err_fd = ::open(err, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (in_fd < 0 || out_fd < 0 || err_fd < 0 || ::dup2(in_fd, 0) < 0 || ::dup2(out_fd, 1) < 0 ||
        ::dup2(err_fd, 2) < 0) {
        ::_exit(126);
    }
    if (!options.cwd.empty() && ::chdir(options.cwd.c_str()) != 0) {
        ::_exit(126);
    }
    for (int signal = 1; signal < NSIG; ++signal) {
        ::signal(signal, SIG_DFL);
    }
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    for (const auto& [resource, value] : options.limits) {
        const rlimit limit{value, value};
        if (::setrlimit(resource, &limit) != 0) {
            ::_exit(126);
        }
    }
    if (options.traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
        ::_exit(126);
    }
    ::execv(argv[0], argv);
    ::_exit(127);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
    if (argv.empty()) {
        throw std::invalid_argument("ChildProcess: empty argv");
    }
    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const std::string out = (capture_ / "stdout").string();
    const std::string err = (capture_ / "stderr").string();

    pid_ = ::fork();
    if (pid_ < 0) {
        throwErrno("fork");
    }
    if (pid_ == 0) {
        execChild(args.data(), options, out.c_str(), err.c_str());
    }
    // Also here, so that the group exists before any kill of it, whichever side runs first.
    ::setpgid(pid_, pid_);
    if (options.traced) {
        // The child stops with SIGTRAP once its exec has succeeded.
        if (::waitpid(pid_, &status_, 0) != pid_ || !WIFSTOPPED(status_)) {
            ended_ = true;
            throw std::runtime_error("traced child did not stop at its start");
        }
        if (::ptrace(PTRACE_SETOPTIONS, pid_, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL) != 0) {
            throwErrno("PTRACE_SETOPTIONS");
        }
    }
}

ChildProcess::~ChildProcess() {
    if (!ended_) {
        ::kill(-pid_, SIGKILL);
        ::waitpid(pid_, &status_, 0);
    }
}

bool ChildProcess::signalAfterExclusiveCreate(int signal) {
    bool creating = false;
    int pass_on = 0;  // a signal that stopped the tracee goes on to it
    for (;;) {
        if (::ptrace(PTRACE_SYSCALL, pid_, nullptr, pass_on) != 0) {
            throwErrno("PTRACE_SYSCALL");
        }
        pass_on = 0;
        if (::waitpid(pid_, &status_, 0) != pid_) {
            throwErrno("waitpid");
        }
        if (WIFEXITED(status_) || WIFSIGNALED(status_)) {
            ended_ = true;
            return false;
        }
        if (WSTOPSIG(status_) != (SIGTRAP | 0x80)) {
            pass_on = WSTOPSIG(status_);
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid_, sizeof info, &info) <= 0) {
            throwErrno("PTRACE_GET_SYSCALL_INFO");
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) {
            creating = createsExclusively(info);
        } else if (info.op == PTRACE_SYSCALL_INFO_EXIT && creating && info.exit.rval >= 0) {
            // Queued while the tracee is stopped, the signal arrives as it returns to user code.
            ::kill(pid_, signal);
            if (::ptrace(PTRACE_DETACH, pid_, nullptr, 0) != 0) {
                throwErrno("PTRACE_DETACH");
            }
            return true;
        }
    }
}

ProcessResult ChildProcess::wait(std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!ended_) {
        const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
        if (done == pid_) {
            ended_ = true;
        } else if (done < 0 && errno != EINTR) {
            throwErrno("waitpid");
        } else if (std::chrono::steady_clock::now() > deadline) {
            ::kill(-pid_, SIGKILL);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    ProcessResult result;
    result.exit_status = WIFEXITED(status_) ? WEXITSTATUS(status_) : 128 + WTERMSIG(status_);
    result.out = readFile(capture_ / "stdout");
    result.err = readFile(capture_ / "stderr");
    return result;
}

}  // namespace test_support
