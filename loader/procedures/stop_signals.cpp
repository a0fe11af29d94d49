#include "procedures/stop_signals.h"

namespace {

constexpr int STOP_SIGNALS[StopSignals::SIGNAL_COUNT] = {SIGINT, SIGTERM, SIGHUP};

volatile sig_atomic_t stop_signal = 0;

// Only notes the signal: the run itself decides where it can stop.
void noteStopSignal(int signal) {
    stop_signal = signal;
}

}  // namespace

StopSignals::StopSignals() {
    stop_signal = 0;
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
}

StopSignals::~StopSignals() {
    for (int i = 0; i < SIGNAL_COUNT; i++) {
        sigaction(STOP_SIGNALS[i], &earlier_handling[i], nullptr);
    }
    sigaction(SIGXFSZ, &earlier_size_limit_handling, nullptr);
}

const char* StopSignals::stopRequest() const {
    switch (stop_signal) {
        case 0:
            return nullptr;
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        default:
            return "SIGHUP";
    }
}
