#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "board/transfer_log.h"
#include "fx2/instruction_trace.h"
#include "host/child_process.h"
#include "host/options.h"
#include "host/plug_control.h"
#include "host/testbed.h"
#include "host/uevent_names_library.h"
#include "project_version.h"

namespace {

// Our own failures must not be mistaken for the command's exit status.
constexpr int SIM_FAILURE_STATUS = 125;

constexpr const char* USAGE =
    "usage: fx2sim [--cpu=8051|model] [--board VID:PID] [board options] [--log FILE] [--trace FILE]\n"
    "              [--control FIFO] -- COMMAND [ARGS...]\n"
    "       fx2sim --help | --version\n"
    "  --cpu=8051                   the emulated 8051 runs the firmware loaded into RAM (default)\n"
    "  --cpu=model                  a C++ model of an EEPROM firmware answers 0xA2/0xA9 instead\n"
    "  --board VID:PID              start another board; its ids when its EEPROM holds no boot\n"
    "                               record (hex; default 04B4:8613, the chip's own)\n"
    "  --eeprom-type NAME           24LC01 24LC02 24LC04 24LC08 24LC16 24LC32 24LC64 24LC128\n"
    "                               M24128 24LC256 24LC512 (default 24LC128)\n"
    "  --eeprom-address-pins KIND   a small EEPROM's address pins: ignored (answers 1010xxx,\n"
    "                               default) or decoded (answers 0x50 only)\n"
    "  --eeprom FILE                raw EEPROM contents, loaded at start, saved at the end\n"
    "  --no-eeprom                  no EEPROM on the I2C bus\n"
    "  --boot-without-eeprom        the EEPROM is off the bus at power-up, on it afterwards\n"
    "  --write-cycle-ms N           the EEPROM's write cycle in milliseconds (default 5)\n"
    "  --config N                   configuration reported at first (default 1)\n"
    "  --port PATH                  USB port, e.g. 1-3, or 1-4.2 behind a hub (default 1-N, board N)\n"
    "  --unplugged                  plugged in only when the control FIFO says so\n"
    "  --arrive-after MS            plugged in MS milliseconds after the command started\n"
    "  --fail-open ERRNO            opening the device node fails: EACCES or ENXIO\n"
    "  --fail-get-config            the sysfs bConfigurationValue is missing\n"
    "  --fail-set-config ERRNO      setting a configuration fails, e.g. EBUSY\n"
    "  --fail-claim ERRNO           claiming interface 0 fails, e.g. EBUSY\n"
    "  --fail-at N:KIND             the Nth control transfer ends in timeout, stall or short,\n"
    "                               or unplug pulls the board out during it\n"
    "  --ram-readback-differs ADDR  RAM byte ADDR (hex) reads back inverted\n"
    "  --eeprom-writes-ignored      write-protected EEPROM: writes acknowledged, not stored\n"
    "  --log FILE                   append one line per control transfer, with the simulated time\n"
    "  --trace FILE                 write one line per executed 8051 instruction\n"
    "  --control FIFO               create FIFO and obey its lines while the command runs:\n"
    "                               'add N' plugs board N in, 'remove N' pulls it out\n"
    "Options take their value as the next word or after '=' (--cpu=model).\n";

int fail(const std::string& reason) {
    std::fprintf(stderr, "fx2sim: %s\n", reason.c_str());
    return SIM_FAILURE_STATUS;
}

std::vector<fx2sim::PlugControl::Arrival> arrivals(const std::vector<fx2sim::BoardConfig>& boards) {
    std::vector<fx2sim::PlugControl::Arrival> result;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        if (boards[i].arrive_after_ms) {
            result.push_back(
                {static_cast<int>(i + 1), std::chrono::milliseconds(*boards[i].arrive_after_ms)});
        }
    }
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    if (fx2sim::answeredHelpOrVersion({argv + 1, argv + argc}, USAGE, "fx2sim", PROJECT_VERSION_TEXT)) {
        return 0;
    }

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
        std::optional<fx2sim::InstructionTrace> trace;
        if (options.trace_file) trace.emplace(*options.trace_file);
        fx2sim::Testbed testbed(options.boards, log, trace ? &*trace : nullptr);
        // A node nobody may open is only refused to a command that respects its permissions.
        const bool node_refused = std::any_of(options.boards.begin(), options.boards.end(),
                                              [](const auto& board) { return board.open_errno == EACCES; });
        int status = 0;
        {
            fx2sim::PlugControl control(testbed, arrivals(options.boards), options.control_fifo);
            status = fx2sim::runCommand(
                options.command,
                fx2sim::commandEnvironment(fx2sim::writeUeventNamesLibrary(testbed.rootDir())),
                node_refused ? fx2sim::FilePermissions::Enforced : fx2sim::FilePermissions::Inherited);
        }
        testbed.saveEeproms();
        return status;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
