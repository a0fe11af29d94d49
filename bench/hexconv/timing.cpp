// Times programs against each other the fair way: every tool is started directly (posix_spawn, no
// shell), the tools run in interleaved rounds (A B C, then C B A, ...) after warm-up rounds, and
// each run's wall time is kept. Prints, per tool, the median wall time, the median over rounds of
// the first tool's time divided by this tool's time in the same round (so with the tool under test
// first: its time as a fraction of each other tool's), the median processor time (user and
// system; other load on a shared machine disturbs it less than wall time) with the same kind of
// ratio, and its peak memory.
//
// Peak memory comes from one more, untimed run of each tool: the kernel's own counts (wait4,
// getrusage) also take in the memory of the process that started it, before exec replaced it,
// so the run is traced and the program's high-water mark (VmHWM) read as it exits.
//
// Usage: hexconv_timing [--rounds N] [--warmup N] :: NAME [--limit-s=N] COMMAND [&& COMMAND]...
//        [:: NAME ...]
// A COMMAND is a program (looked up in PATH) and its arguments; a first word ">FILE" sends its
// standard output to FILE (otherwise to /dev/null). Standard error goes to /dev/null: the peers
// warn about every file that lists its records out of order. A tool of several commands runs them
// one after the other in one timed run. Every command must exit with status 0. A tool with a time
// limit is killed when a run takes longer; it then counts as not finished and runs no more.
// Output, one line per tool: "tool NAME median_ms MS first_over_this RATIO cpu_ms MS
// cpu_first_over_this RATIO peak_kib KIB", or "tool NAME did_not_finish LIMIT_S".
#include <fcntl.h>
#include <spawn.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

struct Command {
    std::string stdout_file = "/dev/null";
    std::vector<std::string> argv;
};

struct Tool {
    std::string name;
    std::vector<Command> commands;
    unsigned limit_s = 0;  // 0: none
    bool finished = true;
    std::vector<double> ms;
    std::vector<double> cpu_ms;
    long peak_kib = 0;
};

// Only interrupts the wait for a tool that ran past its limit.
extern "C" void onAlarm(int) {}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "hexconv_timing: %s\n", message.c_str());
    std::exit(2);
}

void requireSuccess(const Command& command, int status) {
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        fail(command.argv[0] + " failed (status " + std::to_string(status) + ")");
    }
}

std::vector<char*> argvOf(const Command& command) {
    std::vector<char*> argv;
    for (const std::string& word : command.argv) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    return argv;
}

double milliseconds(const timeval& t) {
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3;
}

// Runs one command and waits for it, at most limit_s seconds unless that is 0; adds the processor
// time that it took to cpu_ms. False when it was killed at its limit.
bool runCommand(const Command& command, unsigned limit_s, double& cpu_ms) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, command.stdout_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv = argvOf(command);
    pid_t pid = 0;
    const int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        fail(command.argv[0] + ": " + std::strerror(error));
    }
    alarm(limit_s);
    int status = 0;
    rusage usage{};
    pid_t waited = wait4(pid, &status, 0, &usage);
    const bool in_time = waited == pid;
    if (!in_time && errno == EINTR) {
        kill(pid, SIGKILL);
        waited = wait4(pid, &status, 0, &usage);
    }
    alarm(0);
    if (waited != pid) {
        fail("wait4: " + std::string(std::strerror(errno)));
    }
    if (!in_time) {
        return false;
    }
    requireSuccess(command, status);
    cpu_ms += milliseconds(usage.ru_utime) + milliseconds(usage.ru_stime);
    return true;
}

// Runs one command traced and returns the high-water mark of its resident memory in KiB, read
// when it is about to exit.
long peakMemoryOf(const Command& command) {
    std::vector<char*> argv = argvOf(command);
    const pid_t pid = fork();
    if (pid < 0) {
        fail("fork: " + std::string(std::strerror(errno)));
    }
    if (pid == 0) {
        const int out = open(command.stdout_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open("/dev/null", O_WRONLY);
        dup2(out, STDOUT_FILENO);
        dup2(err, STDERR_FILENO);
        ptrace(PTRACE_TRACEME, 0, nullptr, nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    long peak = -1;
    int status = 0;
    // Stopped at exec: from here on, stop once more at the exit.
    waitpid(pid, &status, 0);
    ptrace(PTRACE_SETOPTIONS, pid, nullptr, reinterpret_cast<void*>(PTRACE_O_TRACEEXIT));
    ptrace(PTRACE_CONT, pid, nullptr, nullptr);
    while (waitpid(pid, &status, 0) == pid && WIFSTOPPED(status)) {
        int signal = 0;
        if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
            std::ifstream proc_status("/proc/" + std::to_string(pid) + "/status");
            for (std::string line; std::getline(proc_status, line);) {
                if (line.starts_with("VmHWM:")) {
                    peak = std::stol(line.substr(6));
                }
            }
        } else {
            signal = WSTOPSIG(status);
        }
        ptrace(PTRACE_CONT, pid, nullptr, reinterpret_cast<void*>(static_cast<long>(signal)));
    }
    requireSuccess(command, status);
    if (peak < 0) {
        fail("no peak memory for " + command.argv[0]);
    }
    return peak;
}

template <typename T>
T median(std::vector<T> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void runTool(Tool& tool, bool keep) {
    if (!tool.finished) {
        return;
    }
    double cpu_ms = 0;
    const auto start = std::chrono::steady_clock::now();
    for (const Command& command : tool.commands) {
        tool.finished = tool.finished && runCommand(command, tool.limit_s, cpu_ms);
    }
    const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - start;
    if (keep) {
        tool.ms.push_back(elapsed.count());
        tool.cpu_ms.push_back(cpu_ms);
    }
}

// The median over rounds of the first tool's figure divided by this tool's in the same round.
double medianRatio(const std::vector<double>& first, const std::vector<double>& other) {
    std::vector<double> ratios;
    for (std::size_t r = 0; r < first.size(); ++r) {
        ratios.push_back(first[r] / other[r]);
    }
    return median(ratios);
}

std::vector<Tool> parseTools(int argc, char** argv, int& rounds, int& warmup) {
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "::") != 0; i += 2) {
        if (i + 1 >= argc) {
            fail("missing value after " + std::string(argv[i]));
        }
        if (std::strcmp(argv[i], "--rounds") == 0) {
            rounds = std::atoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--warmup") == 0) {
            warmup = std::atoi(argv[i + 1]);
        } else {
            fail("unknown option " + std::string(argv[i]));
        }
    }
    std::vector<Tool> tools;
    for (; i < argc; ++i) {
        const std::string word = argv[i];
        if (word == "::") {
            if (i + 1 >= argc) {
                fail("a tool needs a name");
            }
            Tool tool;
            tool.name = argv[++i];
            tool.commands.emplace_back();
            tools.push_back(std::move(tool));
        } else if (word.starts_with("--limit-s=") && tools.back().commands.back().argv.empty()) {
            tools.back().limit_s = static_cast<unsigned>(std::atoi(word.c_str() + 10));
        } else if (word == "&&") {
            tools.back().commands.emplace_back();
        } else if (word.starts_with('>') && tools.back().commands.back().argv.empty()) {
            tools.back().commands.back().stdout_file = word.substr(1);
        } else {
            tools.back().commands.back().argv.push_back(word);
        }
    }
    for (const Tool& tool : tools) {
        for (const Command& command : tool.commands) {
            if (command.argv.empty()) {
                fail("tool " + tool.name + " has an empty command");
            }
        }
    }
    if (tools.empty() || rounds < 1 || warmup < 0) {
        fail("usage: hexconv_timing [--rounds N] [--warmup N] :: NAME COMMAND [&& COMMAND]... [:: ...]");
    }
    return tools;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 21;
    int warmup = 3;
    std::vector<Tool> tools = parseTools(argc, argv, rounds, warmup);
    struct sigaction alarm_action {};
    alarm_action.sa_handler = onAlarm;  // no SA_RESTART: the wait returns
    sigaction(SIGALRM, &alarm_action, nullptr);
    if (tools.front().limit_s != 0) {
        fail("the first tool, which the others are compared with, takes no time limit");
    }

    for (int round = 0; round < warmup + rounds; ++round) {
        const bool keep = round >= warmup;
        // Alternate the order so that neither side always runs first.
        if (round % 2 == 0) {
            for (Tool& tool : tools) {
                runTool(tool, keep);
            }
        } else {
            for (auto it = tools.rbegin(); it != tools.rend(); ++it) {
                runTool(*it, keep);
            }
        }
    }

    for (Tool& tool : tools) {
        for (const Command& command : tool.commands) {
            if (tool.finished) {
                tool.peak_kib = std::max(tool.peak_kib, peakMemoryOf(command));
            }
        }
    }

    const Tool& first = tools.front();
    for (const Tool& tool : tools) {
        if (!tool.finished) {
            std::printf("tool %s did_not_finish %u\n", tool.name.c_str(), tool.limit_s);
            continue;
        }
        std::printf(
            "tool %s median_ms %.3f first_over_this %.4f cpu_ms %.3f cpu_first_over_this %.4f peak_kib %ld\n",
            tool.name.c_str(), median(tool.ms), medianRatio(first.ms, tool.ms), median(tool.cpu_ms),
            medianRatio(first.cpu_ms, tool.cpu_ms), tool.peak_kib);
    }
    return 0;
}
