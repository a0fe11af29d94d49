/*
 * Turns the words of one test into a complete run of vantrel's command line on a simulated board.
 * run() and runSignalled() both go through runWith(), which parses the board options, builds one
 * SimBoardPipe and gives the board service a bus that lists only that board. Each opening of the
 * bus leads to the same pipe, so its log and EEPROM cover the whole run. They are collected after
 * the service is gone, the EEPROM saved first.
 */
#include "pipe_run.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <memory>
#include <stdexcept>

#include "cli/command_line.h"
#include "host/options.h"
#include "platform/paths/path_text.h"
#include "service/board_service.h"
#include "sim_board_pipe.h"
#include "text_console.h"
#include "usb/bus.h"

namespace board_test {

namespace {

// The simulated board on a bus of its own, as fx2sim puts the first board: port 1-1, address 2.
class SimPipeBus : public Bus {
public:
    SimPipeBus(SimBoardPipe& pipe, const fx2sim::BoardConfig& config) : pipe_(pipe), config_(config) {}

    std::vector<AttachedDevice> attachedDevices() override {
        return {AttachedDevice{nullptr, 1, 2, "1-1", {1}, config_.vid, config_.pid, true}};
    }
    std::unique_ptr<ControlPipe> open(const AttachedDevice&, bool) override {
        // A new wrapper each time, which the caller may destroy freely: it only refers to the
        // pipe, so the board's state and the log outlast it.
        return std::make_unique<PipeOnto>(pipe_);
    }

private:
    // The board stays the run's when the service lets go of it.
    class PipeOnto : public ControlPipe {
    public:
        explicit PipeOnto(ControlPipe& pipe) : pipe_(pipe) {}
        void controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                             std::span<uint8_t> data) override {
            pipe_.controlTransfer(request_type, request, value, index, data);
        }
        void settle(std::chrono::milliseconds duration) override { pipe_.settle(duration); }

    private:
        ControlPipe& pipe_;
    };

    SimBoardPipe& pipe_;
    const fx2sim::BoardConfig& config_;
};

}  // namespace

RunResult PipeRun::run(const std::vector<std::string>& sim_options,
                       const std::vector<std::string>& vantrel_args) const {
    // The null function turns signalling off in runWith(), so the 0 never reaches raise().
    return runWith(sim_options, vantrel_args, nullptr, 0);
}

RunResult PipeRun::runSignalled(const std::vector<std::string>& sim_options,
                                const std::vector<std::string>& vantrel_args, int signal,
                                const std::function<bool(const std::string& log_line)>& at) const {
    return runWith(sim_options, vantrel_args, at, signal);
}

RunResult PipeRun::runWith(const std::vector<std::string>& sim_options,
                           const std::vector<std::string>& vantrel_args,
                           const std::function<bool(const std::string& log_line)>& signal_at,
                           int signal) const {
    // fx2sim's own reading of the options, so that they mean here what they mean there.
    std::vector<std::string> words{firmware_ != Firmware::LoaderFixture ? "--cpu=8051" : "--cpu=model"};
    words.insert(words.end(), sim_options.begin(), sim_options.end());
    words.insert(words.end(), {"--", "vantrel"});
    const fx2sim::SimOptions options = fx2sim::parseOptions(words);
    // The pipe takes only the first board, so a second one would go unnoticed without this check.
    if (options.boards.size() != 1) throw std::invalid_argument("a run in this process has one board");

    SimBoardPipe pipe(options.boards.front());
    bool signal_sent = false;
    if (signal_at) {
        pipe.after_transfer = [&](const std::string& line) {
            // The flag is tested first and set before raise(), so one signal is sent at most and
            // `signal_at` is not asked again after it, even if later lines match too.
            if (!signal_sent && signal_at(line)) {
                signal_sent = true;
                raise(signal);
            }
        };
    }

    std::vector<std::string> arguments{"vantrel"};
    arguments.insert(arguments.end(), vantrel_args.begin(), vantrel_args.end());
    std::vector<char*> argv;
    // The pointers go into the strings themselves, so `arguments` must be complete before this
    // loop and stay unchanged until the command line returns.
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    RunResult result;
    {
        TextConsole console;
        // The program's own service, on a bus that holds the simulated board; its files are in
        // the run's folder, as vantrel's are in its working directory.
        const BoardService service = boardService(console, RunFolder(platform::textOf(work.path())), [&] {
            // The bus keeps references to the pipe and the board's options; both are declared
            // outside this block and so outlive the service.
            return std::make_unique<SimPipeBus>(pipe, options.boards.front());
        });
        result.exit_status =
            runCommandLine(static_cast<int>(arguments.size()), argv.data(), console, service);
        result.out = console.out;
        result.err = console.err;
    }
    pipe.board().saveEeprom();
    result.log = pipe.transferLog();
    result.signal_sent = signal_sent;
    return result;
}

}  // namespace board_test
