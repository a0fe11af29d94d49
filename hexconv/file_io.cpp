#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "console.h"

namespace {

std::string systemError(int error) {
    return std::strerror(error);
}

std::string openError(const std::string& name, int error) {
    return "Unable to open file " + inQuotes(name) + ": " + systemError(error);
}

std::string createError(const std::string& name, int error) {
    return "Unable to create file " + inQuotes(name) + ": " + systemError(error);
}

bool writeAll(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// The permissions a plain create would give, as mkstemp makes its file private.
mode_t newFileMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

std::optional<std::string> readWholeFile(const std::string& name, std::string& contents) {
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return openError(name, errno);
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return openError(name, error);
    }
    contents.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (done < contents.size()) {
        const ssize_t got = ::read(fd, contents.data() + done, contents.size() - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (done < contents.size()) {
        return "Stream read error";
    }
    return std::nullopt;
}

std::optional<std::string> replaceFileWhole(const std::string& name, std::string_view contents) {
    const std::filesystem::path directory = std::filesystem::path(name).parent_path();
    std::string temp_name = (directory / ".hexconv-XXXXXX").string();
    const int fd = ::mkostemp(temp_name.data(), O_CLOEXEC);
    if (fd < 0) {
        return createError(name, errno);
    }
    const bool written = ::fchmod(fd, newFileMode()) == 0 && writeAll(fd, contents);
    if (::close(fd) != 0 || !written) {
        ::unlink(temp_name.c_str());
        return std::string("Stream write error");
    }
    if (::rename(temp_name.c_str(), name.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp_name.c_str());
        return createError(name, error);
    }
    return std::nullopt;
}
