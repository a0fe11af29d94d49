#include "procedures/stop_signals.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "error/vantrel_error.h"
#include "platform/files/stop_check.h"

namespace {

constexpr int STOP_SIGNALS[StopSignals::SIGNAL_COUNT] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t stop_signal = 0;
// Each board served has its own, on its own thread.
thread_local std::string stop_outcome = "EEPROM unchanged";

// Only notes the signal: the run itself decides where it can stop.
void noteStopSignal(int signal) {
    stop_signal = signal;
}

const char* signalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "SIGHUP";
    }
}

}  // namespace

StopSignals::StopSignals() {
    stop_signal = 0;
    stop_outcome = "EEPROM unchanged";
    struct sigaction noting {};
    noting.sa_handler = noteStopSignal;
    sigemptyset(&noting.sa_mask);
    // Interrupted system calls go on, so a signal never turns into a failed read or write.
    noting.sa_flags = SA_RESTART;
    for (int i = 0; i < SIGNAL_COUNT; i++) {
        sigaction(STOP_SIGNALS[i], nullptr, &earlier_handling[i]);
        if (earlier_handling[i].sa_handler != SIG_IGN) {
            sigaction(STOP_SIGNALS[i], &noting, nullptr);
        }
    }
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    sigaction(SIGXFSZ, &ignoring, &earlier_size_limit_handling);
    platform::setStopCheck(stopIfSignalled);
}

StopSignals::~StopSignals() {
    platform::setStopCheck(nullptr);
    for (int i = 0; i < SIGNAL_COUNT; i++) {
        sigaction(STOP_SIGNALS[i], &earlier_handling[i], nullptr);
    }
    sigaction(SIGXFSZ, &earlier_size_limit_handling, nullptr);
}

void stopIfSignalled() {
    if (stop_signal != 0) {
        throw VantrelError("Stopped by %s; %s", signalName(stop_signal), stop_outcome.c_str());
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
    return stop_signal != 0;
}

void setStopOutcome(const std::string& outcome) {
    stop_outcome = outcome;
}
