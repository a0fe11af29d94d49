#pragma once

#include <signal.h>

#include "procedures/stop_check.h"

// SIGINT (Ctrl-C), SIGTERM and SIGHUP end a run only where it looks for them, between two USB
// transfers and while a FIFO waits for its partner, so that no transfer is cut off, no file is
// left half-written and the board is always released.

// Notes the three signals while it exists and answers the run's stop check with the one that
// came; one that was ignored (as under nohup) stays ignored. SIGXFSZ is ignored, so that a file
// size limit shows as a write error instead of ending the process mid-file. The earlier handling
// of all four returns when it ends.
class StopSignals : public StopCheck {
public:
    StopSignals();
    ~StopSignals() override;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // "SIGINT", "SIGTERM" or "SIGHUP" once one has come since this object began; else null.
    const char* stopRequest() const override;

    static constexpr int SIGNAL_COUNT = 3;

private:
    struct sigaction earlier_handling[SIGNAL_COUNT];
    struct sigaction earlier_size_limit_handling;
};
