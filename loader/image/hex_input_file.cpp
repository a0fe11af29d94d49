#include "image/hex_input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include "files/stoppable_open.h"

namespace {

FILE* openForReading(const char* filename) {
    const int fd = stoppableOpen(filename, O_RDONLY);
    if (fd < 0) {
        return nullptr;
    }
    FILE* file = fdopen(fd, "r");
    if (file == nullptr) {
        close(fd);
    }
    return file;
}

}  // namespace

HexInputFile::HexInputFile(const char* filename) : filename(filename), file(openForReading(filename)) {}
HexInputFile::~HexInputFile() {
    if (file != nullptr) {
        fclose(file);
    }
}
