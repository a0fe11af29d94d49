#include "board_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "child_process.h"
#include "process.h"

namespace board_test {

namespace {

// Cuts the log text into its lines, each without the board's simulated time it opens with; a
// last line without its end is still on its way.
void takeLines(std::string& text, std::vector<std::string>& lines) {
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const size_t fields = text.find(' ', start) + 1;
        lines.push_back(text.substr(fields, end - fields));
    }
    text.erase(0, start);
}

RunResult resultOf(const test_support::ProcessResult& process, std::vector<std::string> log) {
    // libusb announces its first context at warning level; that line says nothing about vantrel.
    std::string err = process.err;
    const std::string implicit_default =
        "libusb: warning [libusb_init] installing new context as implicit default\n";
    if (const auto at = err.find(implicit_default); at != std::string::npos) {
        err.erase(at, implicit_default.size());
    }
    return {process.exit_status, process.out, err, std::move(log), false};
}

}  // namespace

std::vector<std::string> BoardRun::command(const std::vector<std::string>& sim_options,
                                           const std::string& log_path, const std::string& shell_prelude,
                                           const std::vector<std::string>& vantrel_args) const {
    // A --cpu in sim_options comes later and wins.
    std::vector<std::string> argv{FX2SIM_PATH,
                                  firmware_ != Firmware::LoaderFixture ? "--cpu=8051" : "--cpu=model"};
    argv.insert(argv.end(), sim_options.begin(), sim_options.end());
    argv.insert(argv.end(), {"--log", log_path, "--"});
    if (!shell_prelude.empty()) {
        argv.insert(argv.end(), {"/bin/sh", "-c", shell_prelude + "\nexec \"$0\" \"$@\""});
    }
    argv.push_back(vantrel);
    argv.insert(argv.end(), vantrel_args.begin(), vantrel_args.end());
    return argv;
}

RunResult BoardRun::run(const std::vector<std::string>& sim_options,
                        const std::vector<std::string>& vantrel_args,
                        const std::string& shell_prelude) const {
    const auto log_path = board / "transfers.log";
    // At warning level libusb reports, on libusb_exit, devices still referenced or left open:
    // a clean standard error shows that every run released the board and the context.
    const auto process =
        test_support::runProcess(command(sim_options, log_path.string(), shell_prelude, vantrel_args),
                                 {.cwd = work.path(), .env = {"LIBUSB_DEBUG=2"}, .stdin_data = {}});
    std::vector<std::string> log;
    if (std::filesystem::exists(log_path)) {
        std::string text = test_support::readFile(log_path);
        takeLines(text, log);
    }
    return resultOf(process, std::move(log));
}

RunResult BoardRun::runSignalled(const std::vector<std::string>& sim_options,
                                 const std::vector<std::string>& vantrel_args, int signal,
                                 const std::function<bool(const std::string& log_line)>& at) const {
    size_t looked_at = 0;
    bool sent = false;
    RunResult result =
        runActing(sim_options, vantrel_args, [&](pid_t vantrel, const std::vector<std::string>& log) {
            for (; looked_at < log.size() && !sent; looked_at++) {
                if (at(log[looked_at])) {
                    kill(vantrel, signal);
                    sent = true;
                }
            }
            return sent;
        });
    result.signal_sent = sent;
    return result;
}

RunResult BoardRun::runActing(
    const std::vector<std::string>& sim_options, const std::vector<std::string>& vantrel_args,
    const std::function<bool(pid_t vantrel, const std::vector<std::string>& log)>& act,
    const std::string& shell_prelude) const {
    const auto pipe_path = board / "transfers.pipe";
    const auto pid_path = board / "vantrel.pid";
    if (mkfifo(pipe_path.c_str(), 0600) != 0) {
        throw std::system_error(errno, std::generic_category(), "mkfifo");
    }
    const std::string prelude =
        shell_prelude + "\nexport LIBUSB_DEBUG=2\necho $$ > '" + pid_path.string() + "'";
    test_support::ChildProcess child(command(sim_options, pipe_path.string(), prelude, vantrel_args),
                                     {.cwd = work.path(), .limits = {}, .traced = false});
    const int pipe = open(pipe_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (pipe < 0 || fcntl(pipe, F_SETPIPE_SZ, 4096) < 0) {
        throw std::system_error(errno, std::generic_category(), "log pipe");
    }

    std::vector<std::string> log;
    bool done = false;
    pid_t vantrel = 0;
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd waiting{pipe, POLLIN, 0};
        poll(&waiting, 1, 100);
        char buffer[4096];
        const ssize_t got = read(pipe, buffer, sizeof buffer);
        if (got > 0) {
            text.append(buffer, static_cast<size_t>(got));
            takeLines(text, log);
        } else if (got == 0 && (waiting.revents & POLLHUP) != 0) {
            break;  // the board has closed its log
        }
        // The shell writes the whole line before it starts vantrel in its place.
        if (vantrel == 0 && std::filesystem::exists(pid_path)) {
            const std::string pid_text = test_support::readFile(pid_path);
            if (pid_text.ends_with('\n')) {
                vantrel = std::stoi(pid_text);
            }
        }
        if (vantrel != 0 && !done) {
            done = act(vantrel, log);
        }
    }
    close(pipe);
    return resultOf(child.wait(), std::move(log));
}

}  // namespace board_test
