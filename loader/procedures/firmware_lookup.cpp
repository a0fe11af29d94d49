#include "procedures/firmware_lookup.h"

#include <filesystem>
#include <system_error>

#include "platform/paths/path_text.h"
#include "platform/program/program.h"

namespace {

const char* const user_firmware_filename = "Vend_Ax.hex";

// The running program's own file, links resolved, so that a link to it elsewhere still finds
// the installation it belongs to. Empty where the system does not say.
std::filesystem::path runningProgram() {
    return platform::pathOf(platform::ownProgramPath());
}

bool entryExists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

}  // namespace

FirmwareFile findEepromAccessFirmware(const RunFolder& folder) {
    if (entryExists(platform::pathOf(folder.pathOf(user_firmware_filename)))) {
        return {user_firmware_filename, false};
    }
    const std::filesystem::path program = runningProgram();
    if (!program.empty()) {
        // The same relative place in an installation and in the build tree.
        const std::filesystem::path installed =
            (program.parent_path() / INSTALLED_FIRMWARE_FROM_PROGRAM_DIR).lexically_normal();
        std::error_code ec;
        if (std::filesystem::is_regular_file(installed, ec)) {
            return {platform::textOf(installed), true};
        }
    }
    return {user_firmware_filename, false};
}
