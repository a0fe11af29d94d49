#include "cli/content_probe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "engine/content_kind.h"

std::optional<bool> holdsIntelHex(const std::string& name) {
    // A FIFO is never opened here: a writer waiting for its reader would take this look for the
    // reading, and lose its data when the look ends. O_NONBLOCK keeps a FIFO put in place of the
    // file in between from holding the run.
    struct stat named {};
    if (::stat(name.c_str(), &named) != 0 || !S_ISREG(named.st_mode)) {
        return std::nullopt;
    }
    const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return std::nullopt;
    }
    struct stat info {};
    std::optional<bool> result;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        std::string head(kContentProbeSize, '\0');
        std::size_t size = 0;
        while (size < head.size()) {
            const ssize_t got = ::pread(fd, head.data() + size, head.size() - size, static_cast<off_t>(size));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                break;
            }
            size += static_cast<std::size_t>(got);
        }
        head.resize(size);
        const TContentKind kind = contentKind(head);
        if (kind != TContentKind::ckBlank) {
            result = kind == TContentKind::ckIntelHex;
        }
    }
    ::close(fd);
    return result;
}
