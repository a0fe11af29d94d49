#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "board_expectations.h"
#include "temp_dir.h"

namespace board_test {

// One run of vantrel against one or more simulated boards. The working directory holds the
// firmware as Vend_Ax.hex; the board's EEPROM file and the transfer log live in a separate
// directory, so that tests see exactly the files that vantrel leaves behind.
class BoardRun {
public:
    explicit BoardRun(Firmware firmware = Firmware::Own);

    test_support::TempDir work;
    test_support::TempDir board;
    // The program run; the one built in this tree unless a test installs a copy elsewhere.
    std::string vantrel = VANTREL_PATH;

    // Options for one board of the given EEPROM type; its EEPROM file is eeprom().
    std::vector<std::string> boardOptions(const std::string& eeprom_type,
                                          const std::string& vid_pid = "04B4:8613") const;

    void setEeprom(const Bytes& contents) const;
    Bytes eeprom() const;

    // shell_prelude: shell commands run in vantrel's process before it starts, such as a
    // file size limit that the simulator itself must not be held to.
    RunResult run(const std::vector<std::string>& sim_options, const std::vector<std::string>& vantrel_args,
                  const std::string& shell_prelude = "") const;

    // As run(), and sends vantrel `signal` once the board has logged a transfer for which `at`
    // is true. The log is a pipe of one page that the board waits on when it is full, so vantrel
    // can be at most a few dozen transfers further on when the signal arrives.
    RunResult runSignalled(const std::vector<std::string>& sim_options,
                           const std::vector<std::string>& vantrel_args, int signal,
                           const std::function<bool(const std::string& log_line)>& at) const;

    // As run(), and calls `act` with vantrel's process id and the transfers logged so far each
    // time the board has logged more, and at least every 100 ms, until `act` returns true.
    RunResult runActing(const std::vector<std::string>& sim_options,
                        const std::vector<std::string>& vantrel_args,
                        const std::function<bool(pid_t vantrel, const std::vector<std::string>& log)>& act,
                        const std::string& shell_prelude = "") const;

private:
    Firmware firmware_;

    std::vector<std::string> command(const std::vector<std::string>& sim_options, const std::string& log_path,
                                     const std::string& shell_prelude,
                                     const std::vector<std::string>& vantrel_args) const;
};

}  // namespace board_test
