// Stop requests on Windows: the console's control events, which the system delivers on a thread
// of its own.

#include <windows.h>

#include <atomic>

#include "platform/signals/stop_requests.h"

namespace platform {

namespace {

// Set on the system's thread for console events, read by every thread of the run.
std::atomic<long> noted_event = -1;
static_assert(std::atomic<long>::is_always_lock_free);

BOOL WINAPI noteStopEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            noted_event = static_cast<long>(event);
            // Handled: the run stops where it can. After a close the system still ends the
            // process within seconds, which a run between two blocks meets first.
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

StopRequestsNoted::StopRequestsNoted() {
    noted_event = -1;
    SetConsoleCtrlHandler(noteStopEvent, TRUE);
}

StopRequestsNoted::~StopRequestsNoted() {
    SetConsoleCtrlHandler(noteStopEvent, FALSE);
}

const char* notedStopRequest() {
    switch (noted_event.load()) {
        case CTRL_C_EVENT:
            return "Ctrl-C";
        case CTRL_BREAK_EVENT:
            return "Ctrl-Break";
        case CTRL_CLOSE_EVENT:
            return "closing the console";
        default:
            return nullptr;
    }
}

// Windows sends no signal for a pipe without reader: the write fails, as it should.
void reportLostReadersAsWriteErrors() {}

// Windows knows no file size limit of a process.
void reportFileSizeLimitAsWriteError() {}

}  // namespace platform
