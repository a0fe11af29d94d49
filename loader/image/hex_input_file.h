#pragma once

#include <cstdio>
#include <string>

#include "files/run_folder.h"

// An Intel HEX file opened for reading ahead of its loading: what it held when it was opened is
// what loads, even if another file takes its name in between. A file that cannot be opened is
// reported only when it is loaded, as if it had been opened then. A FIFO waits here for its
// writer, and the stop check (platform/files/stop_check.h) may end that wait by throwing.
class HexInputFile {
public:
    // `filename` counts from `folder`; name() is it as given.
    HexInputFile(const char* filename, const RunFolder& folder);
    ~HexInputFile();
    HexInputFile(const HexInputFile&) = delete;
    HexInputFile& operator=(const HexInputFile&) = delete;

    const char* name() const { return filename.c_str(); }
    // Null when the file could not be opened, or once it is closed.
    FILE* stream() const { return file; }
    // Lets the file go once it is read, so that nothing holds it while the run goes on: the run
    // may replace it (restoring from the backup replaces the backup), which Windows refuses for an
    // open file.
    void close();

private:
    std::string filename;
    FILE* file;
};
