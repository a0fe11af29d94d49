#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The file system as both programs see it, the same on every system: paths are UTF-8 text,
// failures are errno values (a system with codes of its own maps them), files are read as bytes.
namespace platform {

// The bytes of a text file as the system's text mode writes them: each LF a CR LF on Windows.
std::string textFileBytes(std::string_view text);

// The system's description of an errno value, for a user to act on.
std::string reasonText(int error);

enum class FileKind { Missing, Regular, Folder, Other };

// Which file a name or an open descriptor reaches, whatever the path to it.
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t index = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FileFacts {
    FileKind kind = FileKind::Missing;
    std::uint64_t size = 0;  // of a regular file; 0 for the others, which report no useful size
    FileIdentity identity;
};

// What path reaches, links followed; Missing when it cannot be reached.
FileFacts factsOfPath(const std::string& path);
// What an open descriptor reads or writes; Missing when the system cannot tell.
FileFacts factsOfOpenFile(int fd);
// Whether two facts name one existing file.
bool sameFile(const FileFacts& a, const FileFacts& b);

// Opens path for reading bytes; a FIFO waits for its writer's first bytes or its close and, in
// that wait, calls the stop check (stop_check.h). The descriptor or -1 with errno set.
int openForReading(const std::string& path);
// One read into data; retried when a signal interrupts it. The count, 0 at the end, -1 with errno.
// From a pipe, a FIFO or a terminal, whose writer may stall once connected, it waits for data
// calling the stop check (stop_check.h).
long readSome(int fd, char* data, std::size_t size);
// What fd takes at once of data without waiting for its reader, at most a pipe's buffer: the
// count, 0 when the reader has taken nothing yet, -1 with errno. A system that cannot tell waits.
long writeWithoutWaiting(int fd, const char* data, std::size_t size);
// Waits up to `ms` milliseconds until fd would take more; false when it still would not.
bool waitUntilWritable(int fd, int ms);
// Back to the start of a regular file; false for kinds that give their contents only once.
bool rewindFile(int fd);
void closeFile(int fd);

// A second name for an existing file; 0 or the errno value of the failure (EEXIST when the new
// name is taken).
int addName(const std::string& existing, const std::string& new_name);

// The names of the regular files (links followed) in folder that a mask's '*' and '?' match, every
// other character standing for itself, in name order, as the system's own tools match them: on
// POSIX systems case sensitively, a name that begins with '.' only where the mask has a '.' (as
// the shell does); on Windows without regard to case, hidden and system files included.
std::vector<std::string> filesMatching(const std::string& folder, const std::string& mask);

}  // namespace platform
