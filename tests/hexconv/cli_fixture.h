#pragma once

// The fixture of hexconv's whole-program tests: a working folder of its own for each test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "cli_text.h"
#include "process.h"
#include "temp_dir.h"

namespace hexconv_test {

class HexconvCli : public ::testing::Test {
protected:
    test_support::ProcessResult run(const std::vector<std::string>& args) const {
        return runIn(dir.path(), args);
    }

    // Every name under the working directory, sorted.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
            names.push_back(std::filesystem::relative(e.path(), dir.path()).generic_string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    test_support::TempDir dir;
};

// A command line that is refused, and the console text of the refusal.
struct RefusedCase {
    std::vector<std::string> args;
    std::string out;
};

}  // namespace hexconv_test
