#include "procedures/backup_file.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "error/vantrel_error.h"
#include "platform/files/file_system.h"
#include "platform/files/output_file.h"
#include "platform/paths/path_text.h"

namespace {

// Whether a file is at `path` that holds anything but `text`. One that cannot be read counts
// as different: it is kept rather than lost.
bool holdsOtherThan(const std::string& path, const std::string& text) {
    std::error_code error;
    const bool present = std::filesystem::exists(path, error);
    if (!present) {
        return false;
    }
    const auto size = std::filesystem::file_size(path, error);
    if (error || size != text.size()) {
        return true;
    }
    std::ifstream file(path, std::ios::binary);
    const std::string contents{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    return !file || contents != text;
}

// A second name for the earlier backup, the first free numbered one beside it. It goes again
// unless kept, so that a failed save leaves no copy of a backup that is still in place.
class NumberedLink {
public:
    NumberedLink(const std::string& earlier, const RunFolder& folder) : folder(folder) {
        for (unsigned number = 1;; number++) {
            name = numberedName(earlier, number);
            const int error = platform::addName(earlier, name);
            if (error == 0) {
                return;
            }
            if (error != EEXIST) {
                throw VantrelError(ErrorKind::File, "Unable to keep earlier backup as '%s' (%s)",
                                   folder.nameOf(name).c_str(), platform::reasonText(error).c_str());
            }
        }
    }
    ~NumberedLink() {
        if (!kept) {
            std::error_code ignored;
            std::filesystem::remove(name, ignored);
        }
    }
    NumberedLink(const NumberedLink&) = delete;
    NumberedLink& operator=(const NumberedLink&) = delete;

    // The name kept, as the run's folder shows it.
    std::string keep() {
        kept = true;
        return folder.nameOf(name);
    }

private:
    const RunFolder& folder;
    std::string name;
    bool kept = false;
};

}  // namespace

std::string numberedName(const std::string& path, unsigned number) {
    std::filesystem::path numbered = platform::pathOf(path);
    const std::string name = platform::textOf(numbered.stem()) + "." + std::to_string(number) +
                             platform::textOf(numbered.extension());
    // The folder as the user wrote it, separators included.
    return platform::textOf(numbered.replace_filename(platform::pathOf(name)));
}

std::string saveBackup(const HexImage& image, const char* filename, const RunFolder& folder) {
    // A device or FIFO in the backup's place is written through; it holds no earlier backup.
    const std::optional<std::string> earlier = platform::replacedFile(folder.pathOf(filename));
    std::optional<NumberedLink> earlier_kept;
    if (earlier && holdsOtherThan(*earlier, platform::textFileBytes(image.hexText()))) {
        earlier_kept.emplace(*earlier, folder);
    }
    image.saveHexFile(filename, folder);
    return earlier_kept ? earlier_kept->keep() : "";
}
