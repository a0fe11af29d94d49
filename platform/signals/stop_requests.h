#pragma once

// The ways a user or the system asks a console program to stop: SIGINT (Ctrl-C), SIGTERM and
// SIGHUP on POSIX systems; Ctrl-C, Ctrl-Break and the closing of the console on Windows.
namespace platform {

// While one lives, a stop request is only noted, for the run to look at where it can stop; one
// that was ignored at the start (as under nohup) stays ignored. The earlier handling returns
// when it ends. A file size limit (SIGXFSZ) is a write error meanwhile, not the end of the
// process.
class StopRequestsNoted {
public:
    StopRequestsNoted();
    ~StopRequestsNoted();
    StopRequestsNoted(const StopRequestsNoted&) = delete;
    StopRequestsNoted& operator=(const StopRequestsNoted&) = delete;
};

// The name of the request noted since the last StopRequestsNoted began ("SIGINT", "Ctrl-C",
// ...), or null for none.
const char* notedStopRequest();

// From here on a reader that went away (SIGPIPE) is a write error that the program reports,
// instead of a silent end.
void reportLostReadersAsWriteErrors();

// From here on a file size limit (SIGXFSZ) shows as a write error instead of ending the process.
void reportFileSizeLimitAsWriteError();

}  // namespace platform
