#pragma once
// Runs the real fx2sim with a command under it, usually the libusb probe, so that libusb's own
// enumeration, transfer submission, reaping, timeout and hotplug handling meet the simulated
// boards.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "process.h"
#include "temp_dir.h"

namespace fx2sim_test {

inline std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) result.push_back(line);
    return result;
}

class Fx2simRun : public ::testing::Test {
protected:
    test_support::ProcessOptions inDir(std::vector<std::string> env = {}) const {
        test_support::ProcessOptions options;
        options.cwd = dir.path();
        options.env = std::move(env);
        return options;
    }
    // fx2sim <sim_args> -- <command>
    test_support::ProcessResult run(std::vector<std::string> sim_args,
                                    const std::vector<std::string>& command) {
        sim_args.insert(sim_args.begin(), FX2SIM_PATH);
        sim_args.push_back("--");
        sim_args.insert(sim_args.end(), command.begin(), command.end());
        return test_support::runProcess(sim_args, inDir());
    }
    // fx2sim <sim_args> -- usb_probe <probe_args>
    test_support::ProcessResult probe(const std::vector<std::string>& sim_args,
                                      std::vector<std::string> probe_args) {
        probe_args.insert(probe_args.begin(), USB_PROBE_PATH);
        return run(sim_args, probe_args);
    }
    // The logged lines without their leading simulated time (written by other runs: kept whole).
    std::vector<std::string> log() const {
        std::vector<std::string> result;
        for (const std::string& line : lines(dir.read("transfers.log"))) {
            const bool timed = !line.empty() && std::isdigit(static_cast<unsigned char>(line[0]));
            result.push_back(timed ? line.substr(line.find(' ') + 1) : line);
        }
        return result;
    }

    test_support::TempDir dir;
    const std::string log_file = (dir / "transfers.log").string();
};

}  // namespace fx2sim_test
