#include "procedures/stop_signals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "error/vantrel_error.h"
#include "platform/files/stop_check.h"

namespace {

// Each board served has its own, on its own thread.
thread_local std::string stop_outcome = "EEPROM unchanged";

}  // namespace

StopSignals::StopSignals() {
    stop_outcome = "EEPROM unchanged";
    platform::setStopCheck(stopIfSignalled);
}

StopSignals::~StopSignals() {
    platform::setStopCheck(nullptr);
}

void stopIfSignalled() {
    if (const char* request = platform::notedStopRequest()) {
        throw VantrelError("Stopped by %s; %s", request, stop_outcome.c_str());
    }
    // What the run shows, its progress above all, is part of it: without a reader for it the run
    // goes no further than a stop would let it.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (flushed && !std::ferror(stdout)) {
        return;
    }
    const int reason = errno;
    VantrelError error("Standard output lost; %s", stop_outcome.c_str());
    if (!flushed && reason != 0) {
        error.setAdvice(std::string("Reason: ") + std::strerror(reason) + ".");
    }
    throw error;
}

bool stopSignalled() {
    return platform::notedStopRequest() != nullptr;
}

void setStopOutcome(const std::string& outcome) {
    stop_outcome = outcome;
}
