#pragma once

#include <signal.h>

#include <string>

// SIGINT (Ctrl-C), SIGTERM and SIGHUP end a run only where it looks for them, between two USB
// transfers and while a FIFO waits for its partner, so that no transfer is cut off, no file is
// left half-written and the board is always released. A standard output that can no longer be
// written ends the run at the same places.

// Notes the three signals while it exists; one that was ignored (as under nohup) stays ignored.
// SIGXFSZ is ignored, so that a file size limit shows as a write error instead of ending the
// process mid-file. The earlier handling of all four returns when it ends.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    static constexpr int SIGNAL_COUNT = 3;

private:
    struct sigaction earlier_handling[SIGNAL_COUNT];
    struct sigaction earlier_size_limit_handling;
};

// Once one of the signals has come, ends the run with a VantrelError that names it and what the
// stop leaves behind; the same once standard output has failed, which it flushes to find out.
void stopIfSignalled();

// Whether one of the signals has come, for a wait that ends rather than fails.
bool stopSignalled();

// What a stop leaves behind from now on; each StopSignals starts with "EEPROM unchanged".
void setStopOutcome(const std::string& outcome);
