#include "procedures/board_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>

#include "error/vantrel_error.h"
#include "procedures/backup_file.h"

std::string boardFileName(const std::string& filename, const std::string& port_path) {
    const std::filesystem::path path(filename);
    return (path.parent_path() / (path.stem().string() + "." + port_path + path.extension().string()))
        .string();
}

std::string boardBackupName(const std::string& port_path) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    const std::string name = "saved_eeprom_image." + port_path + "." + stamp + ".hex";
    std::string free_name = name;
    std::error_code error;
    for (unsigned number = 1; std::filesystem::exists(std::filesystem::symlink_status(free_name, error));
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

bool sameFile(const struct stat& a, int fd) {
    struct stat b;
    return fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// What `filename` is when it is no regular file to name others beside; null when it is one, or
// nothing yet.
const char* whatInsteadOfAFile(const std::string& filename) {
    struct stat status;
    if (stat(filename.c_str(), &status) != 0) {
        return nullptr;
    }
    // /dev/stdout names the console whatever it is, a file included.
    if (sameFile(status, STDOUT_FILENO) || sameFile(status, STDERR_FILENO)) {
        return "standard output";
    }
    if (S_ISREG(status.st_mode)) {
        return nullptr;
    }
    if (S_ISDIR(status.st_mode)) {
        return "a folder";
    }
    if (S_ISFIFO(status.st_mode)) {
        return "a FIFO";
    }
    if (S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode)) {
        return "a device";
    }
    return "no regular file";
}

}  // namespace

void refuseOutputWithoutNeighbours(const std::string& filename) {
    if (const char* what = whatInsteadOfAFile(filename)) {
        VantrelError error("Each board's -r output is a file beside '%s', %s", filename.c_str(), what);
        error.setAdvice(
            "Hint: with --all and --each give a file name such as out.hex; each board's output then goes to "
            "out.<port>.hex");
        throw error;
    }
}
