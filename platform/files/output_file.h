#pragma once

#include <optional>
#include <string>
#include <string_view>

// The one way both programs write an output file. A regular file, also one that symbolic links
// lead to (the links stay), is replaced only once its successor is complete: the bytes go to a
// temporary file beside it that is flushed to the storage device and then takes the file's name,
// and the folder that holds the name is synced too. So a failure leaves the old file as it was and
// no temporary file behind, and a crash at any moment leaves the old file or the new one whole. The
// successor keeps the permissions of the file it replaces, and its owner where the system allows
// (only root may give a file away); a new file gets what the umask leaves. A file that may not be
// written stays as it is. A device or a FIFO is written through: it is what the user named; a FIFO
// waits for its reader, calling the stop check (stop_check.h).
namespace platform {

enum class OutputStep { Open, Write, Replace };
struct OutputError {
    OutputStep step;
    int error;  // errno value
};
using OutputResult = std::optional<OutputError>;

class OutputFile {
public:
    OutputFile() = default;
    // Not finished: the temporary file goes and the old file stays.
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    OutputResult open(const std::string& name);
    OutputResult write(std::string_view bytes);
    // Flushes, syncs and puts the file in place; its contents and its name are on the storage
    // device when this returns. Whatever fails, the file is closed and the temporary file gone.
    OutputResult finish();

private:
    void discard();

    int fd = -1;
    bool through = false;
    std::string replaced;   // the path of the file that the output replaces
    std::string temporary;  // empty when written through
};

// Which file a new version of `name` replaces whole: the path of the regular file that its
// symbolic links lead to, whether it exists yet or not. None for what is written through instead:
// a device, a FIFO, a folder (whose opening then fails), or a file that the links reach only
// through /proc and that has no folder of its own to be replaced in.
std::optional<std::string> replacedFile(const std::string& name);

// From here on a terminating signal (or console event) removes the temporary file being written
// by this thread, if any, before it ends the process as it would have; for a program whose run a
// signal ends at once. One that stops by itself between steps needs none.
void removeTempFileOnTermination();

}  // namespace platform
