// Stop requests on Windows: the console's control events, which the system delivers on a thread
// of its own.

#include <windows.h>

#include "platform/signals/stop_requests.h"

namespace platform {

namespace {

volatile LONG noted_event = -1;

BOOL WINAPI noteStopEvent(DWORD event) {
    switch (event) {
        case CTRL_C_EVENT:
        case CTRL_BREAK_EVENT:
        case CTRL_CLOSE_EVENT:
            InterlockedExchange(&noted_event, static_cast<LONG>(event));
            // Handled: the run stops where it can. After a close the system still ends the
            // process within seconds, which a run between two blocks meets first.
            return TRUE;
        default:
            return FALSE;
    }
}

}  // namespace

StopRequestsNoted::StopRequestsNoted() {
    InterlockedExchange(&noted_event, -1);
    SetConsoleCtrlHandler(noteStopEvent, TRUE);
}

StopRequestsNoted::~StopRequestsNoted() {
    SetConsoleCtrlHandler(noteStopEvent, FALSE);
}

const char* notedStopRequest() {
    switch (noted_event) {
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
