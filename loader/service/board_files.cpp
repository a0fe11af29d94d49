#include "service/board_files.h"

#include <ctime>
#include <filesystem>

#include "procedures/backup_file.h"

std::string boardFileName(const std::string& filename, const std::string& port_path) {
    const std::filesystem::path path(filename);
    return (path.parent_path() / (path.stem().string() + "." + port_path + path.extension().string()))
        .string();
}

std::string boardBackupName(const std::string& port_path, const RunFolder& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = "saved_eeprom_image." + port_path + "." + stamp + ".hex";
    std::string free_name = name;
    std::error_code error;
    for (unsigned number = 1;
         std::filesystem::exists(std::filesystem::symlink_status(folder.pathOf(free_name), error));
         number++) {
        free_name = numberedName(name, number);
    }
    return free_name;
}
