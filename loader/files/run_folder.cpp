#include "files/run_folder.h"

#include "platform/files/file_system.h"

std::string RunFolder::pathOf(const std::string& name) const {
    // An empty name stays one, so that opening it fails as it does in the working directory.
    return folder_.empty() || name.empty() ? name : platform::pathFrom(folder_, name);
}

std::string RunFolder::nameOf(const std::string& path) const {
    if (folder_.empty()) {
        return path;
    }
    const std::string in_folder = platform::pathFrom(folder_, "");
    return path.starts_with(in_folder) ? path.substr(in_folder.size()) : path;
}
