#include "files/run_folder.h"

#include "platform/paths/path_text.h"

std::string RunFolder::pathOf(const std::string& name) const {
    // An empty name stays one, so that opening it fails as it does in the working directory.
    if (folder_.empty() || name.empty()) {
        return name;
    }
    // An absolute name stays as it is.
    return platform::textOf(platform::pathOf(folder_) / platform::pathOf(name));
}

std::string RunFolder::nameOf(const std::string& path) const {
    if (folder_.empty()) {
        return path;
    }
    const std::string in_folder = platform::textOf(platform::pathOf(folder_) / "");
    return path.starts_with(in_folder) ? path.substr(in_folder.size()) : path;
}
