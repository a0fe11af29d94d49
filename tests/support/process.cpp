#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <stdexcept>
#include <system_error>

#include "temp_dir.h"

extern char** environ;

namespace test_support {
namespace {

std::vector<std::string> mergedEnvironment(const std::vector<std::string>& extra) {
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e != nullptr; ++e) {
        std::string entry(*e);
        vars[entry.substr(0, entry.find('='))] = entry;
    }
    for (const auto& entry : extra) {
        vars[entry.substr(0, entry.find('='))] = entry;
    }
    std::vector<std::string> merged;
    for (auto& [name, entry] : vars) {
        merged.push_back(entry);
    }
    return merged;
}

void check(int rc, const char* what) {
    if (rc != 0) {
        throw std::system_error(rc, std::generic_category(), what);
    }
}

}  // namespace

ProcessResult runProcess(const std::vector<std::string>& argv, const ProcessOptions& options) {
    if (argv.empty()) {
        throw std::invalid_argument("runProcess: empty argv");
    }
    // Capturing into files rather than pipes keeps a chatty child from blocking on a full pipe.
    TempDir capture;
    const auto out_path = capture / "stdout";
    const auto err_path = capture / "stderr";
    const auto in_path = capture / "stdin";
    writeFile(in_path, options.stdin_data);

    posix_spawn_file_actions_t actions;
    check(posix_spawn_file_actions_init(&actions), "posix_spawn_file_actions_init");
    check(posix_spawn_file_actions_addopen(&actions, 0, in_path.c_str(), O_RDONLY, 0), "addopen stdin");
    check(posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
          "addopen stdout");
    check(posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
          "addopen stderr");
    if (!options.cwd.empty()) {
        check(posix_spawn_file_actions_addchdir_np(&actions, options.cwd.c_str()), "addchdir");
    }

    std::vector<char*> args;
    for (const auto& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    auto env_strings = mergedEnvironment(options.env);
    std::vector<char*> env;
    for (auto& e : env_strings) {
        env.push_back(e.data());
    }
    env.push_back(nullptr);

    pid_t pid = 0;
    const int spawn_rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), env.data());
    posix_spawn_file_actions_destroy(&actions);
    check(spawn_rc, ("posix_spawn " + argv[0]).c_str());

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "waitpid");
        }
    }
    ProcessResult result;
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    result.out = readFile(out_path);
    result.err = readFile(err_path);
    return result;
}

}  // namespace test_support
