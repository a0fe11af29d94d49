// Paths on POSIX systems: bytes, as the kernel takes them.

#include "platform/paths/path_text.h"

namespace platform {

std::filesystem::path pathOf(const std::string& text) {
    return text;
}

std::string textOf(const std::filesystem::path& path) {
    return path.string();
}

}  // namespace platform
