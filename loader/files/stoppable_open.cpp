#include "files/stoppable_open.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace {

void (*stop_check)() = nullptr;

// A noted signal is seen within this time. The wait looks at the stop flag between short polls
// instead of sleeping until a signal arrives (ppoll with the signals blocked around it): libusb's
// threads may take the signal, and its handler then wakes nothing in this one.
constexpr int WAIT_STEP_MS = 20;

void checkForStop() {
    if (stop_check != nullptr) {
        stop_check();
    }
}

bool isFifo(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

bool isFifo(const char* path) {
    struct stat status;
    return stat(path, &status) == 0 && S_ISFIFO(status.st_mode);
}

// A FIFO opened for reading without blocking has no writer yet; the kernel reports data or a
// hang-up only once one has come.
void waitForWriter(int fd) {
    for (;;) {
        checkForStop();
        pollfd waiting{fd, POLLIN, 0};
        if (poll(&waiting, 1, WAIT_STEP_MS) > 0 && waiting.revents != 0) {
            return;
        }
    }
}

}  // namespace

void setStopCheck(void (*check)()) {
    stop_check = check;
}

int stoppableOpen(const char* path, int flags, mode_t mode) {
    const bool reading = (flags & O_ACCMODE) == O_RDONLY;
    for (;;) {
        // Without O_NONBLOCK the open itself would wait in the kernel, where a noted signal
        // cannot end it (the handlers restart system calls).
        const int fd = open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd >= 0) {
            try {
                if (reading && isFifo(fd)) {
                    waitForWriter(fd);
                }
            } catch (...) {
                close(fd);
                throw;
            }
            if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
                const int error = errno;
                close(fd);
                errno = error;
                return -1;
            }
            return fd;
        }
        // ENXIO: a FIFO opened for writing has no reader yet (other files give it too).
        if (errno != ENXIO || reading || !isFifo(path)) {
            return -1;
        }
        checkForStop();
        poll(nullptr, 0, WAIT_STEP_MS);
    }
}

FILE* stoppableOpenStream(const char* path, int flags, mode_t mode, const char* stream_mode) {
    const int fd = stoppableOpen(path, flags, mode);
    if (fd < 0) {
        return nullptr;
    }
    FILE* stream = fdopen(fd, stream_mode);
    if (stream == nullptr) {
        const int error = errno;
        close(fd);
        errno = error;
    }
    return stream;
}
