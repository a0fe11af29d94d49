#include "files/checked_output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <filesystem>

#include "error/vantrel_error.h"
#include "files/replaced_file.h"
#include "files/stoppable_open.h"

namespace {

// Pipes, terminals and some file systems' folders cannot be synced, and need not be.
bool syncFailed(int fd) {
    return fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP;
}

std::string folderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    return folder.empty() ? "." : folder;
}

// The permissions that a plain create would give; mkstemp makes its file private.
mode_t newFileMode() {
    // Read once: the process's mask is the same all run, and asking for it sets it for a moment
    // under the other threads' feet.
    static const mode_t mask = [] {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }();
    return 0666 & ~mask;
}

// Only root may give a file away; anyone else's successor is their own, as with any editor
// that saves by renaming.
bool keepOwner(int fd, const struct stat& old_file) {
    return geteuid() != 0 || (old_file.st_uid == geteuid() && old_file.st_gid == getegid()) ||
           fchown(fd, old_file.st_uid, old_file.st_gid) == 0;
}

// The reason of the failure before it stays for the error message.
void closeKeepingErrno(int fd) {
    const int error = errno;
    ::close(fd);
    errno = error;
}

}  // namespace

CheckedOutputFile::CheckedOutputFile(const char* filename, const char* kind)
    : filename(filename), kind(kind) {
    if (const std::optional<std::string> target = replacedFile(filename)) {
        openSuccessorOf(*target);
    } else {
        file = stoppableOpenStream(filename, O_WRONLY | O_CREAT | O_TRUNC, 0666, "w");
    }
    if (file == nullptr) {
        const int reason = errno;
        VantrelError error("Unable to open %s file for saving '%s'", kind, filename);
        error.setAdvice(std::string("Reason: ") + strerror(reason) + ".");
        throw error;
    }
}

// The successor keeps what a file rewritten in place keeps: a file that may not be written
// stays as it is, and its permissions and owner carry over.
void CheckedOutputFile::openSuccessorOf(const std::string& target) {
    struct stat old_file;
    const bool replacing = stat(target.c_str(), &old_file) == 0;
    if (replacing) {
        // Not blocking: a FIFO that has taken the file's place since is refused, not waited on.
        const int writable = open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writable < 0) {
            return;
        }
        ::close(writable);
    }
    std::string name =
        folderOf(target) + "/." + std::filesystem::path(target).filename().string() + ".XXXXXX";
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        return;
    }
    temporary = name;
    replaced = target;
    const bool prepared = replacing ? fchmod(fd, old_file.st_mode & 07777) == 0 && keepOwner(fd, old_file)
                                    : fchmod(fd, newFileMode()) == 0;
    file = prepared ? fdopen(fd, "wt") : nullptr;
    if (file == nullptr) {
        closeKeepingErrno(fd);
        const int error = errno;
        discard();
        errno = error;
    }
}

// Still open here means an exception cut the writing short.
CheckedOutputFile::~CheckedOutputFile() {
    discard();
}

void CheckedOutputFile::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = vfprintf(file, format, args);
    va_end(args);
    if (written < 0) {
        fail(errno);
    }
}

void CheckedOutputFile::close() {
    if (fflush(file) != 0 || syncFailed(fileno(file))) {
        fail(errno);
    }
    FILE* closing = file;
    file = nullptr;
    if (fclose(closing) != 0) {
        fail(errno);
    }
    if (temporary.empty()) {
        return;
    }
    if (rename(temporary.c_str(), replaced.c_str()) != 0) {
        fail(errno);
    }
    temporary.clear();
    // The new name is only as lasting as the folder that holds it.
    const int folder = open(folderOf(replaced).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool synced = folder >= 0 && !syncFailed(folder);
    const int error = errno;
    if (folder >= 0) {
        ::close(folder);
    }
    if (!synced) {
        fail(error);
    }
}

void CheckedOutputFile::fail(int error) {
    discard();
    throw VantrelError("Failed to write %s file '%s' (%s)", kind, filename.c_str(), strerror(error));
}

void CheckedOutputFile::discard() {
    if (file != nullptr) {
        fclose(file);
        file = nullptr;
    }
    if (!temporary.empty()) {
        unlink(temporary.c_str());
        temporary.clear();
    }
}
