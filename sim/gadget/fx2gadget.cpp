// fx2gadget: one emulated board presented to the kernel as a USB device, through a FunctionFS
// function in a configfs gadget bound to a UDC (dummy_hcd's dummy_udc.N puts it behind a virtual
// host controller on the same machine). Runs until SIGTERM, SIGINT or SIGHUP.
#include <signal.h>

#include <atomic>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/transfer_log.h"
#include "fx2/instruction_trace.h"
#include "gadget/configfs_gadget.h"
#include "gadget/functionfs_endpoint0.h"
#include "host/options.h"
#include "project_version.h"

namespace {

constexpr int FAILURE_STATUS = 125;

constexpr const char* USAGE =
    "usage: fx2gadget --udc NAME [--name NAME] [--cpu=8051|model] [--board VID:PID] [board options]\n"
    "                 [--log FILE] [--trace FILE]\n"
    "       fx2gadget --help | --version\n"
    "Presents one emulated FX2 board as a USB device through FunctionFS in a configfs gadget\n"
    "bound to the UDC NAME (e.g. dummy_udc.0), until SIGTERM, SIGINT or SIGHUP. Needs root,\n"
    "configfs mounted, and the modules libcomposite and usb_f_fs.\n"
    "  --udc NAME        the USB device controller, as /sys/class/udc lists them\n"
    "  --name NAME       the gadget's name in configfs and of its FunctionFS (default fx2gadget)\n"
    "  --unplugged       made but not bound: write NAME to the gadget's UDC file to plug it in\n"
    "Board options as fx2sim's: --eeprom-type, --eeprom-address-pins, --eeprom, --no-eeprom,\n"
    "--write-cycle-ms, --fail-at N:timeout|stall|short|unplug, --ram-readback-differs,\n"
    "--eeprom-writes-ignored. The kernel answers the standard requests and completes an OUT\n"
    "transfer once its data stage is taken: the firmware's own stall or silence after that stage\n"
    "reaches the host as a completed transfer.\n";

std::atomic<bool> stop_requested{false};

void requestStop(int) {
    stop_requested = true;
}

void installStopHandlers() {
    struct sigaction action {};
    action.sa_handler = requestStop;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: the wait for the next event must end.
    for (const int signal_number : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal_number, &action, nullptr);
}

int fail(const std::string& reason) {
    std::fprintf(stderr, "fx2gadget: %s\n", reason.c_str());
    return FAILURE_STATUS;
}

struct GadgetOptions {
    std::string udc;
    std::string name = "fx2gadget";
    fx2sim::SimOptions sim;
};

// Takes --udc and --name out; the rest are fx2sim's board options.
GadgetOptions parseGadgetOptions(const std::vector<std::string>& args) {
    GadgetOptions options;
    std::vector<std::string> rest;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        std::string* target = nullptr;
        std::string option = arg.substr(0, arg.find('='));
        if (option == "--udc") target = &options.udc;
        if (option == "--name") target = &options.name;
        if (target == nullptr) {
            rest.push_back(arg);
        } else if (arg.size() > option.size()) {
            *target = arg.substr(option.size() + 1);
        } else if (i + 1 < args.size()) {
            *target = args[++i];
        } else {
            throw fx2sim::OptionError(option + " needs a value");
        }
    }
    if (options.udc.empty()) throw fx2sim::OptionError("--udc NAME is needed (see /sys/class/udc)");
    if (options.name.empty() || options.name.find('/') != std::string::npos) {
        throw fx2sim::OptionError("--name wants a name without '/'");
    }
    options.sim = fx2sim::parseBoardOptions(rest);
    const auto& boards = options.sim.boards;
    if (boards.size() != 1) throw fx2sim::OptionError("one board per gadget: run one fx2gadget per UDC");
    const fx2sim::BoardConfig& board = boards.front();
    const fx2sim::BoardConfig defaults;
    // What the kernel does itself there, and what only a testbed can arrange.
    if (board.open_errno || board.configuration_attribute_missing || board.set_configuration_errno ||
        board.claim_errno || board.configuration != defaults.configuration || board.arrive_after_ms ||
        options.sim.control_fifo || board.port != "1-1") {
        throw fx2sim::OptionError(
            "--fail-open, --fail-get-config, --fail-set-config, --fail-claim, --config, --port, "
            "--arrive-after and --control are fx2sim's alone: here the kernel enumerates the device");
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    if (fx2sim::answeredHelpOrVersion({argv + 1, argv + argc}, USAGE, "fx2gadget", PROJECT_VERSION_TEXT)) {
        return 0;
    }
    GadgetOptions options;
    try {
        options = parseGadgetOptions({argv + 1, argv + argc});
    } catch (const fx2sim::OptionError& error) {
        const int status = fail(error.what());
        std::fputs(USAGE, stderr);
        return status;
    }

    installStopHandlers();
    try {
        const fx2sim::BoardConfig& config = options.sim.boards.front();
        fx2sim::TransferLog log(options.sim.log_file);
        std::optional<fx2sim::InstructionTrace> trace;
        if (options.sim.trace_file) trace.emplace(*options.sim.trace_file);
        fx2sim::Board board(config, {1, trace ? &*trace : nullptr, {}});
        // The board's ids and the FX2's vendor class.
        fx2sim::ConfigfsGadget gadget(options.name, {config.vid, config.pid, 0x0000, 0xFF}, options.udc);
        {
            fx2sim::FunctionFsEndpoint0 ep0(gadget.functionFsDir(), board, 1, log,
                                            [&gadget] { gadget.pullOut(); });
            if (config.plugged_at_start) gadget.plugIn();
            ep0.serve(stop_requested);
            gadget.pullOut();
        }
        board.saveEeprom();
        return 0;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}
