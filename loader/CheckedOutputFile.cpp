#include "CheckedOutputFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstring>

#include "MyException.h"

CheckedOutputFile::CheckedOutputFile(const char* filename, const char* kind)
    : filename(filename), kind(kind), file(fopen(filename, "wt")) {
    if (file == nullptr) {
        throw MyException("Unable to open %s file for saving '%s'", kind, filename);
    }
    struct stat status;
    regular_file = fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode);
}

// Still open here means an exception cut the writing short.
CheckedOutputFile::~CheckedOutputFile() {
    if (file != nullptr) {
        discard();
    }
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

void CheckedOutputFile::close(bool sync_to_disk) {
    if (fflush(file) != 0) {
        fail(errno);
    }
    // Pipes and terminals cannot be synced and need not be: they hold no copy to lose.
    if (sync_to_disk && fsync(fileno(file)) != 0 && errno != EINVAL && errno != ENOTSUP) {
        fail(errno);
    }
    FILE* closing = file;
    file = nullptr;
    if (fclose(closing) != 0) {
        fail(errno);
    }
}

void CheckedOutputFile::fail(int error) {
    discard();
    throw MyException("Failed to write %s file '%s' (%s)", kind, filename.c_str(), strerror(error));
}

void CheckedOutputFile::discard() {
    if (file != nullptr) {
        fclose(file);
        file = nullptr;
    }
    if (regular_file) {
        unlink(filename.c_str());
    }
}
