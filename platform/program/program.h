#pragma once

#include <ctime>
#include <string>
#include <vector>

// The running program as the system knows it.
namespace platform {

// The command line's words, the program's name first, as UTF-8 text.
std::vector<std::string> commandLineWords(int argc, char** argv);

// The full path of the running program's file; empty when the system cannot tell.
std::string ownProgramPath();

// Standard output takes the bytes as they are written, line ends included: for a program that
// writes CR LF itself. Text mode on Windows would make each LF a CR LF.
void useBinaryStandardOutput();

// The local time of the program's place, thread-safe.
std::tm localTime(std::time_t time);

}  // namespace platform
