#pragma once

#include <functional>
#include <string>
#include <vector>

#include "board_expectations.h"
#include "temp_dir.h"

namespace board_test {

// One run of vantrel's command line in this process, against one simulated board reached through
// the control pipe: the same words as BoardRun takes (fx2sim's board options, vantrel's
// arguments) and the same result (console text, exit status, the transfers as fx2sim logs them,
// the EEPROM file), with no umockdev, libusb or child process, so that a run takes milliseconds
// and can be stepped in a debugger. The program's own command line and board service run on a
// bus that holds the simulated board alone, which always opens: what only the real program shows
// (discovery among other devices, opening, access errors, libusb's messages) stays with BoardRun.
class PipeRun : public RunFolders {
public:
    explicit PipeRun(Firmware firmware = Firmware::Own) : RunFolders(firmware) {}

    // `sim_options` describe exactly one board, as fx2sim takes them.
    RunResult run(const std::vector<std::string>& sim_options,
                  const std::vector<std::string>& vantrel_args) const;

    // As run(), and raises `signal` once the board has answered a transfer for which `at` is
    // true: vantrel is then exactly at that transfer, not some way past it.
    RunResult runSignalled(const std::vector<std::string>& sim_options,
                           const std::vector<std::string>& vantrel_args, int signal,
                           const std::function<bool(const std::string& log_line)>& at) const;

private:
    RunResult runWith(const std::vector<std::string>& sim_options,
                      const std::vector<std::string>& vantrel_args,
                      const std::function<bool(const std::string& log_line)>& signal_at, int signal) const;
};

}  // namespace board_test
