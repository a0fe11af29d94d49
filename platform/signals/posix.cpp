// Stop requests on POSIX systems: signals.

#include <signal.h>

#include <atomic>

#include "platform/signals/stop_requests.h"

namespace platform {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kStopSignalCount = sizeof kStopSignals / sizeof kStopSignals[0];

// Set by the handler, read by every thread of the run: lock-free, so that the handler may touch it.
std::atomic<int> noted_signal = 0;
static_assert(std::atomic<int>::is_always_lock_free);
struct sigaction earlier_handling[kStopSignalCount];
struct sigaction earlier_size_limit_handling;

// Only notes the signal: the run itself decides where it can stop.
extern "C" void noteStopSignal(int signal) {
    noted_signal = signal;
}

}  // namespace

StopRequestsNoted::StopRequestsNoted() {
    noted_signal = 0;
    struct sigaction noting {};
    noting.sa_handler = noteStopSignal;
    sigemptyset(&noting.sa_mask);
    // Interrupted system calls go on, so a signal never turns into a failed read or write.
    noting.sa_flags = SA_RESTART;
    for (int i = 0; i < kStopSignalCount; i++) {
        sigaction(kStopSignals[i], nullptr, &earlier_handling[i]);
        if (earlier_handling[i].sa_handler != SIG_IGN) {
            sigaction(kStopSignals[i], &noting, nullptr);
        }
    }
    struct sigaction ignoring {};
    ignoring.sa_handler = SIG_IGN;
    sigemptyset(&ignoring.sa_mask);
    sigaction(SIGXFSZ, &ignoring, &earlier_size_limit_handling);
}

StopRequestsNoted::~StopRequestsNoted() {
    for (int i = 0; i < kStopSignalCount; i++) {
        sigaction(kStopSignals[i], &earlier_handling[i], nullptr);
    }
    sigaction(SIGXFSZ, &earlier_size_limit_handling, nullptr);
}

const char* notedStopRequest() {
    switch (noted_signal.load()) {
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

void reportLostReadersAsWriteErrors() {
    signal(SIGPIPE, SIG_IGN);
}

void reportFileSizeLimitAsWriteError() {
    signal(SIGXFSZ, SIG_IGN);
}

}  // namespace platform
