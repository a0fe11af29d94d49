#include <algorithm>
#include <cerrno>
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

constexpr const char* USAGE =
    "usage: fx2sim [--board VID:PID] [board options] [--log FILE] -- COMMAND [ARGS...]\n"
    "  --board VID:PID              start another board (hex ids; default 04B4:8613)\n"
    "  --eeprom-type NAME           24LC01 24LC02 24LC04 24LC64 24LC128 M24128 (default 24LC128)\n"
    "  --eeprom FILE                raw EEPROM contents, loaded at start, saved at the end\n"
    "  --config N                   configuration reported at first (default 1)\n"
    "  --fail-open ERRNO            opening the device node fails: EACCES or ENXIO\n"
    "  --fail-get-config            the sysfs bConfigurationValue is missing\n"
    "  --fail-set-config ERRNO      setting a configuration fails, e.g. EBUSY\n"
    "  --fail-claim ERRNO           claiming interface 0 fails, e.g. EBUSY\n"
    "  --fail-at N:KIND             the Nth control transfer ends in timeout, stall or short\n"
    "  --ram-readback-differs ADDR  RAM byte ADDR (hex) reads back inverted\n"
    "  --eeprom-writes-ignored      EEPROM writes are acknowledged but not stored\n"
    "  --log FILE                   append one line per control transfer\n";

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
        const int status = fail(error.what());
        std::fputs(USAGE, stderr);
        return status;
    }

    try {
        fx2sim::TransferLog log(options.log_file);
        fx2sim::Testbed testbed(options.boards, log);
        // A node nobody may open is only refused to a command that respects its permissions.
        const bool node_refused = std::any_of(options.boards.begin(), options.boards.end(),
                                              [](const auto& board) { return board.open_errno == EACCES; });
        const int status = fx2sim::runCommand(
            options.command, fx2sim::commandEnvironment(),
            node_refused ? fx2sim::FilePermissions::Enforced : fx2sim::FilePermissions::Inherited);
        testbed.saveEeproms();
        return status;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
