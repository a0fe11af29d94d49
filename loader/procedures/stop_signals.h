#pragma once

#include "platform/signals/stop_requests.h"
#include "procedures/stop_check.h"

// SIGINT (Ctrl-C), SIGTERM and SIGHUP, on Windows Ctrl-C, Ctrl-Break and closing the console, end
// a run only where it looks for them, between two USB transfers and while a FIFO waits for its
// partner, so that no transfer is cut off, no file is left half-written and the board is always
// released.

// Notes the stop requests while it exists (platform/signals) and answers the run's stop check
// with the one that came; one that was ignored (as under nohup) stays ignored. A file size limit
// shows as a write error meanwhile instead of ending the process mid-file. The earlier handling
// returns when it ends.
class StopSignals : public StopCheck {
public:
    StopSignals() = default;
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // "SIGINT", "SIGTERM", "SIGHUP", "Ctrl-C", ... once one has come since this object began;
    // else null.
    const char* stopRequest() const override;

private:
    platform::StopRequestsNoted noted;
};
