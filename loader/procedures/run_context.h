#pragma once

#include <string>

#include "console/console.h"
#include "files/run_folder.h"
#include "procedures/stop_check.h"

// What a run on one board is given besides its control pipe: the console its text goes to, the
// stop check it asks and the folder its file names count from. It also keeps what a stop would leave behind,
// which the procedure sets as it goes. While it exists, a FIFO's wait for its partner on this thread asks it
// too.
class RunContext {
public:
    RunContext(Console& console, const StopCheck& stop, RunFolder folder);
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    Console& console() const { return console_; }
    const RunFolder& folder() const { return folder_; }

    // Ends the run with a VantrelError of kind Stopped that names what stopping leaves behind,
    // once the stop check asks for it or the console's text no longer reaches its reader (which
    // this sends on to find out): without a reader for its progress above all, the run goes no
    // further than a stop would let it.
    void stopIfAsked();

    // What a stop leaves behind from now on; a run starts with "EEPROM unchanged".
    void setStopOutcome(std::string outcome) { outcome_ = std::move(outcome); }

private:
    Console& console_;
    const StopCheck& stop_;
    const RunFolder folder_;
    std::string outcome_ = "EEPROM unchanged";
    RunContext* earlier_;
};
