#include "image/hex_input_file.h"

#include <fcntl.h>

#include "files/stoppable_open.h"

HexInputFile::HexInputFile(const char* filename)
    : filename(filename), file(stoppableOpenStream(filename, O_RDONLY, 0, "r")) {}
HexInputFile::~HexInputFile() {
    if (file != nullptr) {
        fclose(file);
    }
}
