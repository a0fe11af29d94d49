#include "cli/input_lookup.h"

#include <algorithm>
#include <filesystem>

#include "cli/path_terms.h"
#include "platform/files/file_system.h"
#include "platform/paths/path_text.h"

namespace fs = std::filesystem;

namespace {

bool isDirectory(const fs::path& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

std::vector<InputEntry> matchingEntries(std::string_view in_name) {
    const std::string directory(directoryPart(in_name));
    std::vector<InputEntry> entries;
    for (std::string& name :
         platform::filesMatching(directory.empty() ? "." : directory, std::string(fileNamePart(in_name)))) {
        entries.push_back({std::move(name), false});
    }
    return entries;
}

}  // namespace

std::vector<InputEntry> findInputEntries(std::string_view in_name, bool mask_mode) {
    if (mask_mode) {
        return matchingEntries(in_name);
    }
    const fs::path path = platform::pathOf(std::string(in_name));
    std::error_code ec;
    // A dangling link is an entry too; opening it then reports the real problem.
    if (in_name.empty() || !fs::exists(fs::symlink_status(path, ec))) {
        return {};
    }
    return {{std::string(fileNamePart(in_name)), isDirectory(path)}};
}
