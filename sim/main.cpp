#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "child_process.h"
#include "options.h"
#include "testbed.h"
#include "transfer_log.h"

namespace {

// Our own failures must not be mistaken for the command's exit status.
constexpr int SIM_FAILURE_STATUS = 125;

int fail(const std::string& reason) {
    std::fprintf(stderr, "fx2sim: %s\n", reason.c_str());
    return SIM_FAILURE_STATUS;
}

}  // namespace

int main(int argc, char** argv) {
    fx2sim::SimOptions options;
    try {
        options = fx2sim::parseOptions({argv + 1, argv + argc});
    } catch (const fx2sim::OptionError& error) {
        return fail(std::string(error.what()) +
                    "\nusage: fx2sim [--board VID:PID] [board options] [--log FILE] -- COMMAND [ARGS...]");
    }

    try {
        fx2sim::TransferLog log(options.log_file);
        fx2sim::Testbed testbed(options.boards, log);
        const int status = fx2sim::runCommand(options.command, fx2sim::commandEnvironment());
        testbed.saveEeproms();
        return status;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
