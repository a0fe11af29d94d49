#include "image/hex_input_file.h"

#include <cerrno>

#include "platform/files/file_system.h"

namespace {

// Null with errno set when the file cannot be opened.
FILE* openStream(const char* filename) {
    const int fd = platform::openForReading(filename);
    if (fd < 0) {
        return nullptr;
    }
    FILE* stream = fdopen(fd, "r");
    if (stream == nullptr) {
        const int error = errno;
        platform::closeFile(fd);
        errno = error;
    }
    return stream;
}

}  // namespace

HexInputFile::HexInputFile(const char* filename, const RunFolder& folder)
    : filename(filename), file(openStream(folder.pathOf(filename).c_str())) {}

HexInputFile::~HexInputFile() {
    close();
}

void HexInputFile::close() {
    if (file != nullptr) {
        fclose(file);
        file = nullptr;
    }
}
