// Runs commands one after the other, each started directly (posix_spawn, no shell) and waited
// for, so that a benchmark can time a sequence of runs as one without a shell inside it. Exits
// with status 1 at the first command that does not exit with status 0.
// Usage: boards_in_turn COMMAND [ARGS...] [';;' COMMAND [ARGS...]]...
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <vector>

extern char** environ;

namespace {

bool runCommand(std::vector<char*> argv) {
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        std::fprintf(stderr, "boards_in_turn: cannot start %s\n", argv[0]);
        return false;
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "boards_in_turn: %s failed (status %d)\n", argv[0], status);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> command;
    for (int i = 1; i <= argc; i++) {
        if (i == argc || std::strcmp(argv[i], ";;") == 0) {
            if (command.empty() || !runCommand(command)) {
                return 1;
            }
            command.clear();
        } else {
            command.push_back(argv[i]);
        }
    }
    return 0;
}
