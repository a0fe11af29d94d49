#pragma once

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/board_config.h"

namespace fx2sim {

struct SimOptions {
    std::vector<BoardConfig> boards;
    std::optional<std::filesystem::path> log_file;
    std::optional<std::filesystem::path> trace_file;
    // The FIFO that fx2sim creates to take "add N" and "remove N" lines while the command runs.
    std::optional<std::filesystem::path> control_fifo;
    // The command to run under the testbed, its program first.
    std::vector<std::string> command;
};

class OptionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// `args` excludes the program name. Board options given before any --board describe a
// first board with the default identity; without any board option one default board exists.
// --cpu applies to every board. An option's value follows it as the next argument or after
// '=' ("--cpu=model"). A board without --port is on port 1-N, N being its number. Throws
// OptionError with a one-line reason.
SimOptions parseOptions(const std::vector<std::string>& args);

// The same options without a command (and no "--"), for a program that serves its boards
// otherwise than to a command of its own.
SimOptions parseBoardOptions(const std::vector<std::string>& args);

// "--help" or "--version" as the one word (anywhere else they are options like any other):
// prints `usage`, or "<program> <version>", on standard output and returns true.
bool answeredHelpOrVersion(const std::vector<std::string>& args, const char* usage, const char* program,
                           const char* version);

}  // namespace fx2sim
