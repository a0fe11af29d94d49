#include "cli/content_probe.h"

#include <string>

#include "engine/content_kind.h"
#include "platform/files/file_system.h"

std::optional<bool> holdsIntelHex(const std::string& name) {
    // A FIFO is never opened here: a writer waiting for its reader would take this look for the
    // reading, and lose its data when the look ends.
    if (platform::factsOfPath(name).kind != platform::FileKind::Regular) {
        return std::nullopt;
    }
    const int fd = platform::openForReading(name);
    if (fd < 0) {
        return std::nullopt;
    }
    std::string head(kContentProbeSize, '\0');
    std::size_t size = 0;
    while (size < head.size()) {
        const long got = platform::readSome(fd, head.data() + size, head.size() - size);
        if (got <= 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    head.resize(size);
    std::optional<bool> result;
    if (const TContentKind kind = contentKind(head); kind != TContentKind::ckBlank) {
        result = kind == TContentKind::ckIntelHex;
    }
    platform::closeFile(fd);
    return result;
}
