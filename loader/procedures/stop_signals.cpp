#include "procedures/stop_signals.h"

#include "error/vantrel_error.h"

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
}

StopSignals::~StopSignals() {
    for (int i = 0; i < SIGNAL_COUNT; i++) {
        sigaction(STOP_SIGNALS[i], &earlier_handling[i], nullptr);
    }
}

void stopIfSignalled() {
    if (stop_signal != 0) {
        throw VantrelError("Stopped by %s; %s", signalName(stop_signal), stop_outcome.c_str());
    }
}

bool stopSignalled() {
    return stop_signal != 0;
}

void setStopOutcome(const std::string& outcome) {
    stop_outcome = outcome;
}
