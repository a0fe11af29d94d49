#include "host/uevent_names_library.h"

#include <fstream>
#include <span>
#include <stdexcept>

// Generated at build time from the library's file (cmake/EmbedFile.cmake).
extern const std::span<const unsigned char> UEVENT_NAMES_LIBRARY;

namespace fx2sim {

std::string writeUeventNamesLibrary(const std::string& directory) {
    const std::string path = directory + "/uevent-names.so";
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(UEVENT_NAMES_LIBRARY.data()),
               static_cast<std::streamsize>(UEVENT_NAMES_LIBRARY.size()));
    file.close();
    if (!file) throw std::runtime_error("cannot write " + path);
    return path;
}

}  // namespace fx2sim
