#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "board_expectations.h"
#include "temp_dir.h"

namespace board_test {

// One run of vantrel against one or more simulated boards, in its folders.
class BoardRun : public RunFolders {
public:
    explicit BoardRun(Firmware firmware = Firmware::Own) : RunFolders(firmware) {}

    // The program run; the one built in this tree unless a test installs a copy elsewhere.
    std::string vantrel = VANTREL_PATH;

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
    std::vector<std::string> command(const std::vector<std::string>& sim_options, const std::string& log_path,
                                     const std::string& shell_prelude,
                                     const std::vector<std::string>& vantrel_args) const;
};

}  // namespace board_test
