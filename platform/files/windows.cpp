// The file system on Windows: wide paths from UTF-8 text, handles behind C runtime descriptors,
// identity by volume serial number and file index, replacement by MoveFileExW.

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <filesystem>

#include "platform/files/file_system.h"
#include "platform/files/output_file.h"
#include "platform/files/stop_check.h"
#include "platform/files/temp_name.h"
#include "platform/paths/wide_text.h"

namespace platform {

namespace {

// The errno value of the failures that a user meets every day, so that their reason reads as on
// every other system; any other code is kept, negated, for the system's own description.
int errorOf(DWORD code) {
    switch (code) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
            return ENOENT;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return EACCES;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return EEXIST;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ENOSPC;
        case ERROR_FILENAME_EXCED_RANGE:
            return ENAMETOOLONG;
        case ERROR_DIRECTORY:
            return ENOTDIR;
        case ERROR_BROKEN_PIPE:
        case ERROR_NO_DATA:
            return EPIPE;
        default:
            return -static_cast<int>(code);
    }
}

int lastError() {
    return errorOf(GetLastError());
}

// A descriptor of the C runtime for a handle, in binary mode, so that one read and write serve
// every system; -1 with errno set when the runtime refuses it (the handle is then closed).
int descriptorOf(HANDLE handle, int flags) {
    if (handle == INVALID_HANDLE_VALUE) {
        errno = lastError();
        return -1;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), flags | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        errno = EMFILE;
    }
    return fd;
}

HANDLE handleOf(int fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

// Every file is opened letting others read, write, rename and delete it, as POSIX files are:
// an input that is still open never keeps an output from replacing it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileFacts factsOfHandle(HANDLE handle) {
    FileFacts facts;
    const DWORD type = GetFileType(handle);
    BY_HANDLE_FILE_INFORMATION info;
    if (type != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &info)) {
        facts.kind =
            type == FILE_TYPE_UNKNOWN && GetLastError() != NO_ERROR ? FileKind::Missing : FileKind::Other;
        return facts;
    }
    const bool folder = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    facts.kind = folder ? FileKind::Folder : FileKind::Regular;
    facts.size = folder ? 0 : (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow;
    facts.identity = {info.dwVolumeSerialNumber,
                      (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
    return facts;
}

// The temporary file that a console event removes before the process ends.
wchar_t cleanup_name[MAX_PATH * 4];
volatile LONG cleanup_armed = 0;
volatile LONG cleanup_installed = 0;

BOOL WINAPI removeTempFileAndEnd(DWORD) {
    if (cleanup_armed != 0) {
        // The file is open with FILE_SHARE_DELETE: it goes once the process has ended.
        DeleteFileW(cleanup_name);
    }
    // Not handled: the next handler, the system's own, ends the process as Ctrl-C does.
    return FALSE;
}

void armCleanup(const std::wstring& name) {
    if (cleanup_installed == 0 || name.size() >= sizeof cleanup_name / sizeof cleanup_name[0]) {
        return;
    }
    InterlockedExchange(&cleanup_armed, 0);
    name.copy(cleanup_name, name.size());
    cleanup_name[name.size()] = L'\0';
    InterlockedExchange(&cleanup_armed, 1);
}

void disarmCleanup() {
    InterlockedExchange(&cleanup_armed, 0);
}

wchar_t upperCase(wchar_t c) {
    return static_cast<wchar_t>(reinterpret_cast<std::uintptr_t>(
        CharUpperW(reinterpret_cast<LPWSTR>(static_cast<std::uintptr_t>(static_cast<std::uint16_t>(c))))));
}

// '*' any run, '?' one character, the rest itself without regard to case, as the file system
// compares names.
bool maskMatches(const std::wstring& mask, const std::wstring& name) {
    std::size_t m = 0, n = 0, star = std::wstring::npos, resume = 0;
    while (n < name.size()) {
        if (m < mask.size() && mask[m] == L'*') {
            star = m++;
            resume = n;
        } else if (m < mask.size() && (mask[m] == L'?' || upperCase(mask[m]) == upperCase(name[n]))) {
            ++m;
            ++n;
        } else if (star != std::wstring::npos) {
            m = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (m < mask.size() && mask[m] == L'*') {
        ++m;
    }
    return m == mask.size();
}

std::wstring fullPath(const std::wstring& path) {
    const DWORD length = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (length == 0) {
        return path;
    }
    std::wstring full(length, L'\0');
    const DWORD written = GetFullPathNameW(path.c_str(), length, full.data(), nullptr);
    full.resize(written);
    return written == 0 || written >= length ? path : full;
}

}  // namespace

std::vector<std::string> filesMatching(const std::string& folder, const std::string& mask) {
    const std::wstring wide_mask = widen(mask);
    std::vector<std::string> names;
    std::error_code ec;
    for (std::filesystem::directory_iterator it(widen(folder), ec), end; !ec && it != end; it.increment(ec)) {
        const std::wstring name = it->path().filename().native();
        std::error_code kind_unknown;
        if (maskMatches(wide_mask, name) && it->is_regular_file(kind_unknown)) {
            names.push_back(narrow(name));
        }
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string textFileBytes(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size() + text.size() / 32);
    for (const char c : text) {
        if (c == '\n') {
            bytes += '\r';
        }
        bytes += c;
    }
    return bytes;
}

std::string reasonText(int error) {
    if (error >= 0) {
        return std::strerror(error);
    }
    wchar_t* text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        static_cast<DWORD>(-error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0) {
        return "Windows error " + std::to_string(-error);
    }
    std::string reason = narrow(std::wstring(text, length));
    LocalFree(text);
    // The messages end their reason with a full stop of their own.
    while (!reason.empty() &&
           (reason.back() == '\n' || reason.back() == '\r' || reason.back() == ' ' || reason.back() == '.')) {
        reason.pop_back();
    }
    return reason;
}

FileFacts factsOfPath(const std::string& path) {
    // No access asked: only what the file is, also one that others hold open.
    const HANDLE handle = CreateFileW(widen(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return {};
    }
    const FileFacts facts = factsOfHandle(handle);
    CloseHandle(handle);
    return facts;
}

FileFacts factsOfOpenFile(int fd) {
    const HANDLE handle = handleOf(fd);
    return handle == INVALID_HANDLE_VALUE ? FileFacts{} : factsOfHandle(handle);
}

bool sameFile(const FileFacts& a, const FileFacts& b) {
    return a.kind != FileKind::Missing && b.kind != FileKind::Missing && a.identity != FileIdentity{} &&
           a.identity == b.identity;
}

int openForReading(const std::string& path) {
    return descriptorOf(CreateFileW(widen(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr),
                        _O_RDONLY);
}

long readSome(int fd, char* data, std::size_t size) {
    return _read(fd, data, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}

// Windows cannot tell how much a pipe would take: the write waits as writes do there.
long writeWithoutWaiting(int fd, const char* data, std::size_t size) {
    return _write(fd, data, static_cast<unsigned>(size < INT_MAX ? size : INT_MAX));
}

bool waitUntilWritable(int, int) {
    return true;
}

bool rewindFile(int fd) {
    return factsOfOpenFile(fd).kind == FileKind::Regular && _lseeki64(fd, 0, SEEK_SET) == 0;
}

void closeFile(int fd) {
    _close(fd);
}

int addName(const std::string& existing, const std::string& new_name) {
    return CreateHardLinkW(widen(new_name).c_str(), widen(existing).c_str(), nullptr) ? 0 : lastError();
}

// Windows has no FIFOs in the file system's folders (its named pipes live under \\.\pipe\ and
// open at once), so no opening waits and there is nothing to check.
void setStopCheck(void (*)()) {}

std::optional<std::string> replacedFile(const std::string& name) {
    const FileFacts facts = factsOfPath(name);
    if (facts.kind != FileKind::Missing && facts.kind != FileKind::Regular) {
        return std::nullopt;
    }
    return name;
}

void removeTempFileOnTermination() {
    InterlockedExchange(&cleanup_installed, 1);
    SetConsoleCtrlHandler(removeTempFileAndEnd, TRUE);
}

OutputFile::~OutputFile() {
    discard();
}

OutputResult OutputFile::open(const std::string& name) {
    const std::optional<std::string> target = replacedFile(name);
    if (!target && factsOfPath(name).kind == FileKind::Folder) {
        // As POSIX systems say it; Windows' own word for it is "access denied".
        return OutputError{OutputStep::Open, EISDIR};
    }
    if (!target) {
        through = true;
        fd = descriptorOf(CreateFileW(widen(name).c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr),
                          _O_WRONLY);
        return fd < 0 ? OutputResult{{OutputStep::Open, errno}} : std::nullopt;
    }
    const DWORD attributes = GetFileAttributesW(widen(*target).c_str());
    // A file that may not be written stays as it is.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
        return OutputError{OutputStep::Open, EACCES};
    }
    const std::size_t last = target->find_last_of("\\/:");
    const std::string prefix = last == std::string::npos ? "" : target->substr(0, last + 1);
    int error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        temporary = prefix + detail::tempNameFor(target->substr(prefix.size()));
        const std::wstring wide = widen(temporary);
        armCleanup(wide);
        fd = descriptorOf(CreateFileW(wide.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                      nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr),
                          _O_WRONLY);
        error = fd < 0 ? errno : 0;
        if (fd < 0) {
            disarmCleanup();
        }
    }
    if (fd < 0) {
        temporary.clear();
        return OutputError{OutputStep::Open, error};
    }
    replaced = *target;
    return std::nullopt;
}

OutputResult OutputFile::write(std::string_view bytes) {
    while (!bytes.empty()) {
        const unsigned piece = static_cast<unsigned>(bytes.size() < 0x40000000 ? bytes.size() : 0x40000000);
        const int written = _write(fd, bytes.data(), piece);
        if (written <= 0) {
            const int error = written < 0 ? lastError() : EIO;
            discard();
            return OutputError{OutputStep::Write, error == 0 ? EIO : error};
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

OutputResult OutputFile::finish() {
    // Devices and pipes take no flush; a file on a disk must.
    int error = 0;
    if (GetFileType(handleOf(fd)) == FILE_TYPE_DISK && !FlushFileBuffers(handleOf(fd))) {
        error = lastError();
    }
    const int closing = fd;
    fd = -1;
    if (_close(closing) != 0 && error == 0) {
        error = errno;
    }
    if (error != 0) {
        discard();
        return OutputError{OutputStep::Write, error};
    }
    if (through) {
        return std::nullopt;
    }
    // Full paths, as the system's replacing calls are surest of.
    const std::wstring target = fullPath(widen(replaced));
    const std::wstring successor = fullPath(widen(temporary));
    // The successor takes the old file's attributes (hidden, system, ...) and then its name, by a
    // move that returns only once it is on the disk. (ReplaceFileW would keep its access rights
    // too, but leaves a file of its own behind where another program holds the old one open.)
    const DWORD old_attributes = GetFileAttributesW(target.c_str());
    if (old_attributes != INVALID_FILE_ATTRIBUTES) {
        SetFileAttributesW(successor.c_str(),
                           old_attributes & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                             FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
    }
    const bool moved = MoveFileExW(successor.c_str(), target.c_str(),
                                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    if (!moved) {
        error = lastError();
        // A move refused as access denied is most often another program holding the file open
        // without sharing it; its own error says so to the user.
        if (error == EACCES) {
            const HANDLE probe = CreateFileW(target.c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING,
                                             FILE_ATTRIBUTE_NORMAL, nullptr);
            if (probe != INVALID_HANDLE_VALUE) {
                CloseHandle(probe);
            } else if (GetLastError() == ERROR_SHARING_VIOLATION) {
                error = errorOf(ERROR_SHARING_VIOLATION);
            }
        }
        discard();
        return OutputError{OutputStep::Replace, error};
    }
    temporary.clear();
    disarmCleanup();
    return std::nullopt;
}

void OutputFile::discard() {
    if (fd >= 0) {
        _close(fd);
        fd = -1;
    }
    if (!temporary.empty()) {
        DeleteFileW(widen(temporary).c_str());
        temporary.clear();
        disarmCleanup();
    }
}

}  // namespace platform
