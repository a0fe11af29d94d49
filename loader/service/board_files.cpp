#include "service/board_files.h"

#include <ctime>
#include <filesystem>

#include "error/vantrel_error.h"
#include "platform/files/file_system.h"
#include "platform/paths/path_text.h"
#include "platform/program/program.h"
#include "procedures/backup_file.h"

std::string boardFileName(const std::string& filename, const std::string& port_path) {
    std::filesystem::path path = platform::pathOf(filename);
    const std::string name =
        platform::textOf(path.stem()) + "." + port_path + platform::textOf(path.extension());
    // The folder as the user wrote it, separators included.
    return platform::textOf(path.replace_filename(platform::pathOf(name)));
}

std::string boardBackupName(const std::string& port_path, const RunFolder& folder) {
    const std::time_t now = std::time(nullptr);
    const std::tm local = platform::localTime(now);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = "saved_eeprom_image." + port_path + "." + stamp + ".hex";
    std::string free_name = name;
    std::error_code error;
    for (unsigned number = 1; std::filesystem::exists(
             std::filesystem::symlink_status(platform::pathOf(folder.pathOf(free_name)), error));
         number++) {
        free_name = numberedName(name, number);
    }
    return free_name;
}

std::string BoardOutputNames::take(const std::string& filename, const std::string& port_path) {
    const std::string name = boardFileName(filename, port_path);
    const std::lock_guard<std::mutex> lock(mutex);
    std::string free_name = name;
    for (unsigned number = 1; taken.contains(free_name); number++) {
        free_name = numberedName(name, number);
    }
    taken.insert(free_name);
    return free_name;
}

namespace {

// What `path` reaches when it is no regular file to name others beside; null when it is one, or
// nothing yet.
const char* whatInsteadOfAFile(const std::string& path) {
    const platform::FileFacts facts = platform::factsOfPath(path);
    // /dev/stdout names the console whatever it is, a file included.
    if (platform::sameFile(facts, platform::factsOfOpenFile(1)) ||
        platform::sameFile(facts, platform::factsOfOpenFile(2))) {
        return "standard output";
    }
    switch (facts.kind) {
        case platform::FileKind::Missing:
        case platform::FileKind::Regular:
            return nullptr;
        case platform::FileKind::Folder:
            return "a folder";
        case platform::FileKind::Other:
            break;
    }
    return "a device or FIFO";
}

}  // namespace

void refuseOutputWithoutNeighbours(const std::string& filename, const RunFolder& folder) {
    if (const char* what = whatInsteadOfAFile(folder.pathOf(filename))) {
        VantrelError error(ErrorKind::File, "Each board's -r output is a file beside '%s', %s",
                           filename.c_str(), what);
        error.setAdvice(
            "Hint: with --all and --each give a file name such as out.hex; each board's output then goes to "
            "out.<port>.hex");
        throw error;
    }
}
