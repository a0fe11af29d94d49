#include "files/run_folder.h"

#include <filesystem>

#include "platform/paths/path_text.h"

std::string RunFolder::pathOf(const std::string& name) const {
    // An empty name stays one, so that opening it fails as it does in the working directory.
    if (folder_.empty() || name.empty()) {
        return name;
    }
    // So does a name from a root or with a drive, which the system resolves as it always would.
    const std::filesystem::path path = platform::pathOf(name);
    return path.has_root_path() ? name : platform::textOf(platform::pathOf(folder_) / path);
}

std::string RunFolder::nameOf(const std::string& path) const {
    if (folder_.empty()) {
        return path;
    }
    const std::string in_folder = platform::textOf(platform::pathOf(folder_) / "");
    return path.starts_with(in_folder) ? path.substr(in_folder.size()) : path;
}
