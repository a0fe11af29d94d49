#include "service/board_files.h"

#include <ctime>
#include <filesystem>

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
