#include "pipe_run.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <stdexcept>

#include "cli/command_line.h"
#include "fx2/usb_ids.h"
#include "host/options.h"
#include "procedures/console_progress.h"
#include "procedures/procedures.h"
#include "procedures/stop_signals.h"
#include "sim_board_pipe.h"

namespace board_test {

namespace {

// The board of the run under way: the command line takes the procedures as plain functions.
struct OpenBoard {
    SimBoardPipe* pipe = nullptr;
    const UsbId* row = nullptr;
};
OpenBoard open_board;

// What vantrel's own procedures do around the pipe once the board is open: note stop signals,
// and for a read name the board.
void readOnPipe(EepromTypes type, const std::string& filename) {
    const StopSignals stop_signals;
    std::printf("Found PID = 0x%04X, VID = 0x%04X, '%s'\n", open_board.row->pid, open_board.row->vid,
                open_board.row->description);
    ConsoleProgress progress;
    readEeprom(*open_board.pipe, progress, type, filename);
}

void writeOnPipe(EepromTypes type, const std::string& filename) {
    const StopSignals stop_signals;
    ConsoleProgress progress;
    writeEeprom(*open_board.pipe, progress, type, filename);
}

void verifyOnPipe(EepromTypes type, const std::string& filename) {
    const StopSignals stop_signals;
    ConsoleProgress progress;
    verifyEeprom(*open_board.pipe, progress, type, filename);
}

const UsbId& tableRow(const fx2sim::BoardConfig& config) {
    for (const UsbId* row = usbIds; row->vid != 0; row++) {
        if (row->vid == config.vid && row->pid == config.pid) return *row;
    }
    throw std::invalid_argument("the board is not one that vantrel serves");
}

// The run takes place in the working directory, as vantrel's does.
class InDirectory {
public:
    explicit InDirectory(const std::filesystem::path& path) : earlier_(std::filesystem::current_path()) {
        std::filesystem::current_path(path);
    }
    ~InDirectory() { std::filesystem::current_path(earlier_); }
    InDirectory(const InDirectory&) = delete;
    InDirectory& operator=(const InDirectory&) = delete;

private:
    std::filesystem::path earlier_;
};

}  // namespace

PipeRun::PipeRun(Firmware firmware) : firmware_(firmware) {
    if (firmware == Firmware::Own) {
        std::filesystem::copy_file(EEPROM_ACCESS_FIRMWARE_PATH, work / "Vend_Ax.hex");
    } else {
        work.write("Vend_Ax.hex", FIRMWARE_HEX);
    }
}

std::vector<std::string> PipeRun::boardOptions(const std::string& eeprom_type,
                                               const std::string& vid_pid) const {
    return {"--board", vid_pid, "--eeprom-type", eeprom_type, "--eeprom", (board / "eeprom.bin").string()};
}

void PipeRun::setEeprom(const Bytes& contents) const {
    board.write("eeprom.bin", std::string(contents.begin(), contents.end()));
}

Bytes PipeRun::eeprom() const {
    const std::string contents = board.read("eeprom.bin");
    return {contents.begin(), contents.end()};
}

RunResult PipeRun::run(const std::vector<std::string>& sim_options,
                       const std::vector<std::string>& vantrel_args) const {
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
    std::vector<std::string> words{firmware_ == Firmware::Own ? "--cpu=8051" : "--cpu=model"};
    words.insert(words.end(), sim_options.begin(), sim_options.end());
    words.insert(words.end(), {"--", "vantrel"});
    const fx2sim::SimOptions options = fx2sim::parseOptions(words);
    if (options.boards.size() != 1) throw std::invalid_argument("a run in this process has one board");

    SimBoardPipe pipe(options.boards.front());
    bool signal_sent = false;
    if (signal_at) {
        pipe.after_transfer = [&](const std::string& line) {
            if (!signal_sent && signal_at(line)) {
                signal_sent = true;
                raise(signal);
            }
        };
    }

    std::vector<std::string> arguments{"vantrel"};
    arguments.insert(arguments.end(), vantrel_args.begin(), vantrel_args.end());
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);

    RunResult result;
    {
        const InDirectory in_work(work.path());
        open_board = {&pipe, &tableRow(options.boards.front())};
        testing::internal::CaptureStdout();
        testing::internal::CaptureStderr();
        result.exit_status = runCommandLine(static_cast<int>(arguments.size()), argv.data(),
                                            {readOnPipe, writeOnPipe, verifyOnPipe});
        result.out = testing::internal::GetCapturedStdout();
        result.err = testing::internal::GetCapturedStderr();
        open_board = {};
    }
    pipe.board().saveEeprom();
    result.log = pipe.transferLog();
    result.signal_sent = signal_sent;
    return result;
}

}  // namespace board_test
