#include "image/hex_input_file.h"

#include "platform/files/file_system.h"

HexInputFile::HexInputFile(const char* filename, const RunFolder& folder)
    : filename(filename), fd(platform::openForReading(folder.pathOf(filename))) {}

HexInputFile::~HexInputFile() {
    close();
}

void HexInputFile::close() {
    if (fd >= 0) {
        platform::closeFile(fd);
        fd = -1;
    }
}

int HexInputFile::get() const {
    if (at == end) {
        if (ended || fd < 0) {
            return EOF;
        }
        const long got = platform::readSome(fd, buffer.data(), buffer.size());
        if (got <= 0) {
            ended = true;
            read_error = got < 0;
            return EOF;
        }
        at = 0;
        end = static_cast<size_t>(got);
    }
    return static_cast<unsigned char>(buffer[at++]);
}
