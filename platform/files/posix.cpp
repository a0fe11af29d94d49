// The file system on POSIX systems.

#include <fcntl.h>
#include <fnmatch.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "platform/files/file_system.h"
#include "platform/files/output_file.h"
#include "platform/files/stop_check.h"
#include "platform/files/temp_name.h"

namespace platform {

namespace {

// As the kernel counts, before it gives up with ELOOP.
constexpr int kMaxSymlinkHops = 40;

// A noted signal is seen within this time. The wait looks at the stop flag between short polls
// instead of sleeping until a signal arrives (ppoll with the signals blocked around it): other
// threads (libusb's) may take the signal, and its handler then wakes nothing in this one.
constexpr int kWaitStepMs = 20;

void (*stop_check)() = nullptr;

void checkForStop() {
    if (stop_check != nullptr) {
        stop_check();
    }
}

FileFacts factsOf(const struct stat& info) {
    FileFacts facts;
    facts.kind = S_ISREG(info.st_mode)   ? FileKind::Regular
                 : S_ISDIR(info.st_mode) ? FileKind::Folder
                                         : FileKind::Other;
    facts.size = S_ISREG(info.st_mode) ? static_cast<std::uint64_t>(info.st_size) : 0;
    facts.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
    return facts;
}

bool isFifo(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISFIFO(status.st_mode);
}

bool isFifo(const char* path) {
    struct stat status;
    return ::stat(path, &status) == 0 && S_ISFIFO(status.st_mode);
}

// The reason of the failure before it stays for the caller.
void closeKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

// A FIFO opened for reading without blocking has no writer yet; the kernel reports data or a
// hang-up only once one has come.
void waitForWriter(int fd) {
    for (;;) {
        checkForStop();
        pollfd waiting{fd, POLLIN, 0};
        if (::poll(&waiting, 1, kWaitStepMs) > 0 && waiting.revents != 0) {
            return;
        }
    }
}

bool isRegular(int fd) {
    struct stat status;
    return ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
}

// Until fd is ready for `events` (or reports an error or hang-up, which the next read or write
// then meets), calling the stop check.
void waitUntil(int fd, short events) {
    for (;;) {
        checkForStop();
        pollfd waiting{fd, events, 0};
        // A signal ends the poll early (EINTR): the stop check sees it on the next round.
        const int ready = ::poll(&waiting, 1, kWaitStepMs);
        if (ready > 0 || (ready < 0 && errno != EINTR)) {
            return;
        }
    }
}

// open(2) with the descriptor blocking as usual once open; a FIFO waits for its partner, calling
// the stop check. Without O_NONBLOCK the open itself would wait in the kernel, where a noted
// signal cannot end it (the handlers restart system calls).
int stoppableOpen(const char* path, int flags, mode_t mode) {
    const bool reading = (flags & O_ACCMODE) == O_RDONLY;
    for (;;) {
        const int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, mode);
        if (fd >= 0) {
            try {
                if (reading && isFifo(fd)) {
                    waitForWriter(fd);
                }
            } catch (...) {
                ::close(fd);
                throw;
            }
            if (::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
                closeKeepingErrno(fd);
                return -1;
            }
            return fd;
        }
        // ENXIO: a FIFO opened for writing has no reader yet (other files give it too).
        if (errno != ENXIO || reading || !isFifo(path)) {
            return -1;
        }
        checkForStop();
        ::poll(nullptr, 0, kWaitStepMs);
    }
}

// Pipes, terminals and some file systems' folders cannot be synced, and need not be.
bool syncFailed(int fd) {
    return ::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP;
}

std::string folderOf(const std::string& path) {
    const std::size_t last = path.find_last_of('/');
    if (last == std::string::npos) {
        return ".";
    }
    return last == 0 ? "/" : path.substr(0, last);
}

std::string tempPathBeside(const std::string& target) {
    const std::size_t last = target.find_last_of('/');
    const std::string prefix = last == std::string::npos ? "" : target.substr(0, last + 1);
    return prefix + detail::tempNameFor(target.substr(prefix.size()));
}

// The path that the texts of the name's symbolic links lead to; a relative text counts from
// the link's own folder. None when a link cannot be read or the chain does not end.
std::optional<std::filesystem::path> linkTarget(const std::string& name) {
    std::filesystem::path path(name);
    for (int hops = 0; hops <= kMaxSymlinkHops; hops++) {
        struct stat status;
        if (::lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) {
            return path;
        }
        std::error_code error;
        const std::filesystem::path text = std::filesystem::read_symlink(path, error);
        if (error) {
            return std::nullopt;
        }
        path = text.is_absolute() ? text : path.parent_path() / text;
    }
    return std::nullopt;
}

// Only root may give a file away; anyone else's successor is their own, as with any editor
// that saves by renaming.
bool keepOwner(int fd, const struct stat& old_file) {
    return ::geteuid() != 0 || (old_file.st_uid == ::geteuid() && old_file.st_gid == ::getegid()) ||
           ::fchown(fd, old_file.st_uid, old_file.st_gid) == 0;
}

// The temporary file that a terminating signal removes: its name is in place before the file
// exists, so the handler needs nothing but unlink. Used only by a program that asked for it.
std::atomic<bool> termination_cleanup{false};
char cleanup_name[PATH_MAX];
volatile sig_atomic_t cleanup_armed = 0;
constexpr int kTerminatingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeTempFileAndRaise(int signal) {
    if (cleanup_armed != 0) {
        ::unlink(cleanup_name);
    }
    // SA_RESETHAND has restored the default action: the signal, blocked while the handler runs,
    // ends the process as soon as the handler returns.
    ::raise(signal);
}

void armCleanup(const std::string& name) {
    if (!termination_cleanup || name.size() >= sizeof cleanup_name) {
        return;
    }
    cleanup_armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    cleanup_name[name.copy(cleanup_name, name.size())] = '\0';
    std::atomic_signal_fence(std::memory_order_seq_cst);
    cleanup_armed = 1;
}

void disarmCleanup() {
    cleanup_armed = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
}

// A new file beside target, created as any new file is, with the permissions that the umask
// leaves. A name that exists already is someone else's; names carry random letters.
int createTempFile(const std::string& target, std::string& name) {
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        name = tempPathBeside(target);
        // Armed before the file exists, so that a signal during the create removes it.
        armCleanup(name);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return fd;
        }
        error = errno;
        disarmCleanup();
    }
    errno = error;
    return -1;
}

// Ignored for the length of a write into a FIFO or a socket: a reader that leaves early shows
// as a write error, not as the end of the run in silence.
class PipeSignalIgnored {
public:
    PipeSignalIgnored() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGPIPE, &ignore, &previous);
    }
    ~PipeSignalIgnored() { ::sigaction(SIGPIPE, &previous, nullptr); }
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
    struct sigaction previous {};
};

}  // namespace

std::string textFileBytes(std::string_view text) {
    return std::string(text);
}

std::string reasonText(int error) {
    return std::strerror(error);
}

FileFacts factsOfPath(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? factsOf(info) : FileFacts{};
}

FileFacts factsOfOpenFile(int fd) {
    struct stat info;
    return ::fstat(fd, &info) == 0 ? factsOf(info) : FileFacts{};
}

bool sameFile(const FileFacts& a, const FileFacts& b) {
    return a.kind != FileKind::Missing && b.kind != FileKind::Missing && a.identity == b.identity;
}

int openForReading(const std::string& path) {
    return stoppableOpen(path.c_str(), O_RDONLY, 0);
}

long readSome(int fd, char* data, std::size_t size) {
    // A writer that connected and then stalls would hold the read in the kernel, where a noted
    // signal cannot end it (the handlers restart system calls).
    if (!isRegular(fd)) {
        waitUntil(fd, POLLIN);
    }
    ssize_t got = 0;
    do {
        got = ::read(fd, data, size);
    } while (got < 0 && errno == EINTR);
    return static_cast<long>(got);
}

long writeWithoutWaiting(int fd, const char* data, std::size_t size) {
    pollfd ready{fd, POLLOUT, 0};
    const int polled = ::poll(&ready, 1, 0);
    if (polled == 0 || (polled < 0 && errno == EINTR)) {
        return 0;
    }
    // After POLLOUT a pipe has a buffer free: a write of at most PIPE_BUF fits in it whole.
    ssize_t written = 0;
    do {
        written = ::write(fd, data, std::min<std::size_t>(size, PIPE_BUF));
    } while (written < 0 && errno == EINTR);
    return static_cast<long>(written);
}

bool waitUntilWritable(int fd, int ms) {
    pollfd ready{fd, POLLOUT, 0};
    return ::poll(&ready, 1, ms) > 0;
}

bool rewindFile(int fd) {
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && ::lseek(fd, 0, SEEK_SET) == 0;
}

void closeFile(int fd) {
    ::close(fd);
}

int addName(const std::string& existing, const std::string& new_name) {
    return ::link(existing.c_str(), new_name.c_str()) == 0 ? 0 : errno;
}

std::vector<std::string> filesMatching(const std::string& folder, const std::string& mask) {
    // Only '*' and '?' are wildcards: every other character, '[' and '\\' included, stands for itself.
    std::string pattern;
    for (const char c : mask) {
        if (c != '*' && c != '?') {
            pattern += '\\';
        }
        pattern += c;
    }
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::string name = it->path().filename().string();
        // FNM_PERIOD: hidden files (a temporary output left by a killed run among them) stay out.
        std::error_code kind_unknown;
        if (::fnmatch(pattern.c_str(), name.c_str(), FNM_PERIOD) == 0 && it->is_regular_file(kind_unknown)) {
            names.push_back(std::move(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

void setStopCheck(void (*check)()) {
    stop_check = check;
}

std::optional<std::string> replacedFile(const std::string& name) {
    struct stat opened;
    const bool opens = ::stat(name.c_str(), &opened) == 0;
    if (opens && !S_ISREG(opened.st_mode)) {
        return std::nullopt;
    }
    const std::optional<std::filesystem::path> target = linkTarget(name);
    if (!target) {
        return std::nullopt;
    }
    struct stat found;
    const bool exists = ::lstat(target->c_str(), &found) == 0;
    // The links of /proc name a deleted or anonymous file by a text that leads nowhere.
    if (exists != opens || (opens && (found.st_dev != opened.st_dev || found.st_ino != opened.st_ino))) {
        return std::nullopt;
    }
    return target->string();
}

void removeTempFileOnTermination() {
    struct sigaction action {};
    action.sa_handler = removeTempFileAndRaise;
    ::sigemptyset(&action.sa_mask);
    for (const int signal : kTerminatingSignals) {
        ::sigaddset(&action.sa_mask, signal);
    }
    action.sa_flags = SA_RESETHAND;
    for (const int signal : kTerminatingSignals) {
        struct sigaction previous {};
        ::sigaction(signal, &action, &previous);
        // One ignored at start, as under nohup, stays ignored.
        if (previous.sa_handler == SIG_IGN) {
            ::sigaction(signal, &previous, nullptr);
        }
    }
    termination_cleanup = true;
}

OutputFile::~OutputFile() {
    discard();
}

OutputResult OutputFile::open(const std::string& name) {
    const std::optional<std::string> target = replacedFile(name);
    if (!target) {
        through = true;
        fd = stoppableOpen(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY, 0666);
        return fd < 0 ? OutputResult{{OutputStep::Open, errno}} : std::nullopt;
    }
    struct stat old_file;
    const bool replacing = ::stat(target->c_str(), &old_file) == 0;
    if (replacing) {
        // A file that may not be written stays as it is. Not blocking: a FIFO that has taken the
        // file's place since is refused, not waited on.
        const int writable = ::open(target->c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writable < 0) {
            return OutputError{OutputStep::Open, errno};
        }
        ::close(writable);
    }
    fd = createTempFile(*target, temporary);
    if (fd < 0) {
        temporary.clear();
        return OutputError{OutputStep::Open, errno};
    }
    replaced = *target;
    if (replacing && (::fchmod(fd, old_file.st_mode & 07777) != 0 || !keepOwner(fd, old_file))) {
        const int error = errno;
        discard();
        return OutputError{OutputStep::Open, error};
    }
    return std::nullopt;
}

OutputResult OutputFile::write(std::string_view bytes) {
    std::optional<PipeSignalIgnored> pipe_signal;
    if (through) {
        pipe_signal.emplace();
    }
    while (!bytes.empty()) {
        // A FIFO's reader that connected and then stalls would hold the write in the kernel;
        // once the reader is ready, a pipe's buffer is free for a piece of PIPE_BUF.
        if (through) {
            waitUntil(fd, POLLOUT);
        }
        const ssize_t written =
            ::write(fd, bytes.data(), through ? std::min<std::size_t>(bytes.size(), PIPE_BUF) : bytes.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            // Taking nothing without a reason never happens to files, but would never end.
            const int error = written < 0 ? errno : EIO;
            discard();
            return OutputError{OutputStep::Write, error};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

OutputResult OutputFile::finish() {
    int error = syncFailed(fd) ? errno : 0;
    const int closing = fd;
    fd = -1;
    if (::close(closing) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        discard();
        return OutputError{OutputStep::Write, error};
    }
    if (through) {
        return std::nullopt;
    }
    if (::rename(temporary.c_str(), replaced.c_str()) != 0) {
        error = errno;
        discard();
        return OutputError{OutputStep::Replace, error};
    }
    temporary.clear();
    disarmCleanup();
    // The new name is only as lasting as the folder that holds it.
    const int folder = ::open(folderOf(replaced).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) {
        return OutputError{OutputStep::Write, errno};
    }
    const bool folder_synced = !syncFailed(folder);
    error = errno;
    ::close(folder);
    return folder_synced ? std::nullopt : OutputResult{{OutputStep::Write, error}};
}

void OutputFile::discard() {
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
    if (!temporary.empty()) {
        ::unlink(temporary.c_str());
        temporary.clear();
        disarmCleanup();
    }
}

}  // namespace platform
