// Feeds arbitrary bytes to the Intel HEX reader as a file. Whatever it accepts must keep the
// image's size within bounds and survive a save and a second load unchanged.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "error/vantrel_error.h"
#include "image/hex_image.h"

namespace {

constexpr uint32_t MAX_SIZE = 0x4000;

// An in-memory file reachable by name, so the reader opens it as it opens any other.
class MemoryFile {
public:
    MemoryFile() : fd(memfd_create("hex", 0)), path("/proc/self/fd/" + std::to_string(fd)) {
        if (fd < 0) {
            abort();
        }
    }
    ~MemoryFile() { close(fd); }

    void replace(const uint8_t* data, size_t size) {
        if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) {
            abort();
        }
    }
    const char* name() const { return path.c_str(); }

private:
    int fd;
    std::string path;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile input;
    static MemoryFile saved;
    input.replace(data, size);

    HexImage image(MAX_SIZE, 0xFF);
    try {
        image.loadHexFile(input.name(), RunFolder::workingDirectory());
    } catch (const VantrelError&) {
        if (image.getSize() > MAX_SIZE) {
            abort();
        }
        return 0;
    }
    if (image.getSize() > MAX_SIZE) {
        abort();
    }

    image.saveHexFile(saved.name(), RunFolder::workingDirectory());
    HexImage reloaded(MAX_SIZE, 0x00);
    reloaded.loadHexFile(saved.name(), RunFolder::workingDirectory());
    if (reloaded.getSize() != image.getSize() || reloaded.compare(image) != 0) {
        abort();
    }
    return 0;
}
