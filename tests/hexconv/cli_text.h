#pragma once

// How the whole-program tests of hexconv run it, and what they expect to see: its console lines
// and a small image in both forms.

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"

namespace hexconv_test {

inline const std::string kBanner =
    "-----------------------------------------------\r\n"
    " HEX-->BIN and BIN-->HEX file format converter\r\n"
    "-----------------------------------------------\r\n"
    "\r\n";

// A small image with a hole: 01 02 at 0000, AA at 0004.
inline const std::string kHex = ":020000000102FB\r\n:01000400AA51\r\n:00000001FF";
inline const std::string kBin = "\x01\x02\xFF\xFF\xAA";
inline const std::string kBinAsHex = ":050000000102FFFFAA50\r\n:00000001FF";

inline std::string line(const std::string& text) {
    return text + "\r\n";
}
inline std::string error(const std::string& message) {
    return line("Error: " + message + ".");
}
// The line after an error line that gives the system's reason for it.
inline std::string reason(const std::string& text) {
    return line("Reason: " + text + ".");
}
// The line after a refused HEX input's error line that names the line at fault.
inline std::string hint(const std::string& text) {
    return line("Hint: " + text);
}
inline std::string converted(int count) {
    return line("Successfully converted " + std::to_string(count) + " file(s).");
}

// Runs the program with the arguments in the directory.
inline test_support::ProcessResult runIn(const std::filesystem::path& cwd, std::vector<std::string> args) {
    args.insert(args.begin(), HEXCONV_BINARY);
    test_support::ProcessOptions options;
    options.cwd = cwd;
    return test_support::runProcess(args, options);
}

}  // namespace hexconv_test
