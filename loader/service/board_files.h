#pragma once

#include <mutex>
#include <set>
#include <string>

#include "files/run_folder.h"

// File names of one board among others, so that no two boards' files ever meet.

// A backup name of its own for the board at `port_path`, taken now:
// "saved_eeprom_image.<port path>.<YYYYMMDD-HHMMSS>.hex", numbered (.1.hex, .2.hex, ...) when
// that name is taken in `folder`, so that no earlier file is ever overwritten.
std::string boardBackupName(const std::string& port_path, const RunFolder& folder);

// `filename` with the port path before its extension: "out.hex" becomes "out.1-4.2.hex".
std::string boardFileName(const std::string& filename, const std::string& port_path);

// The -r outputs of one run of several boards: a board at a port where an earlier board of this
// run was read takes the next numbered name, so that no board's output replaces another's.
class BoardOutputNames {
public:
    // "out.1-4.2.hex" for the first board at port 1-4.2, then "out.1-4.2.1.hex", ".2.hex", ...
    std::string take(const std::string& filename, const std::string& port_path);

private:
    std::mutex mutex;
    std::set<std::string> taken;
};

// Several boards' outputs are files that vantrel creates beside `filename`, which counts from
// `folder`: a device, a FIFO, a folder or the console itself in its place is refused with a
// VantrelError.
void refuseOutputWithoutNeighbours(const std::string& filename, const RunFolder& folder);
