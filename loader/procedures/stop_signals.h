#pragma once

#include <string>

#include "platform/signals/stop_requests.h"

// SIGINT (Ctrl-C), SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and closing the console)
// end a run only where it looks for them, between two USB
// transfers and while a FIFO waits for its partner, so that no transfer is cut off, no file is
// left half-written and the board is always released. A standard output that can no longer be
// written ends the run at the same places.

// Notes the stop requests while it exists (platform/signals), and lets a wait for a FIFO's
// partner end on one.
class StopSignals {
public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

private:
    platform::StopRequestsNoted noted;
};

// Once one of the signals has come, ends the run with a VantrelError that names it and what the
// stop leaves behind; the same once standard output has failed, which it flushes to find out.
void stopIfSignalled();

// Whether one of the signals has come, for a wait that ends rather than fails.
bool stopSignalled();

// What a stop leaves behind from now on; each StopSignals starts with "EEPROM unchanged".
void setStopOutcome(const std::string& outcome);
