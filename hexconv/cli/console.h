#pragma once

#include <string>
#include <string_view>

#include "cli/settings.h"

// Writes one console line to standard output, ended with CR LF.
void writeLine(std::string_view text);

// The four banner lines, unless silent.
void showBanner(const Settings& settings);

// The banner and the usage text; ends the run with ExitCode_Ok.
[[noreturn]] void showUsage(const Settings& settings, std::string_view program_path);

// For --help: the banner, the usage text and what -x does; ends the run with ExitCode_Ok.
[[noreturn]] void showHelp(const Settings& settings, std::string_view program_path);

// "hexconv" and the project version; ends the run with ExitCode_Ok.
[[noreturn]] void showVersion();

// Writes "Error: <message>." (also when silent) and ends the run with the code.
[[noreturn]] void fatalError(std::string_view message, ExitCode code);
// The note on a line of its own after an error line: the system's reason for a failure
// ("Reason: <text>."), or what the user may do about it ("Hint: <text>").
enum class ConsoleNote { Reason, Hint };
// The same, with the note after the error line.
[[noreturn]] void fatalError(std::string_view message, std::string_view note, ExitCode code,
                             ConsoleNote kind = ConsoleNote::Reason);

// The text between double quotes, as the messages show names and values.
std::string inQuotes(std::string_view text);
