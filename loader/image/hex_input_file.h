#pragma once

#include <array>
#include <cstdio>
#include <string>

#include "files/run_folder.h"

// An Intel HEX file opened for reading ahead of its loading: what it held when it was opened is
// what loads, even if another file takes its name in between. A file that cannot be opened is
// reported only when it is loaded, as if it had been opened then. A FIFO waits here for its
// writer, and every read from a pipe, FIFO or terminal waits for its data; the stop check
// (platform/files/stop_check.h) may end either wait by throwing.
class HexInputFile {
public:
    // `filename` counts from `folder`; name() is it as given.
    HexInputFile(const char* filename, const RunFolder& folder);
    ~HexInputFile();
    HexInputFile(const HexInputFile&) = delete;
    HexInputFile& operator=(const HexInputFile&) = delete;

    const char* name() const { return filename.c_str(); }
    // False when the file could not be opened, or once it is closed.
    bool opened() const { return fd >= 0; }

    // The next byte, or EOF at the end and after a read error. Reading moves through the file,
    // which stays the same file: hence const.
    int get() const;
    // Gives back the byte that get() returned last, which was not EOF.
    void unget() const { at--; }
    bool readFailed() const { return read_error; }

    // Lets the file go once it is read, so that nothing holds it while the run goes on: the run
    // may replace it (restoring from the backup replaces the backup), which Windows refuses for an
    // open file.
    void close();

private:
    std::string filename;
    int fd;
    mutable std::array<char, 4096> buffer{};
    mutable size_t at = 0;
    mutable size_t end = 0;
    mutable bool read_error = false;
    mutable bool ended = false;
};
