#pragma once

#include <string>

#include "files/run_folder.h"

// File names of one board among others, so that no two boards' files ever meet.

// A backup name of its own for the board at `port_path`, taken now:
// "saved_eeprom_image.<port path>.<YYYYMMDD-HHMMSS>.hex", numbered (.1.hex, .2.hex, ...) when
// that name is taken in `folder`, so that no earlier file is ever overwritten.
std::string boardBackupName(const std::string& port_path, const RunFolder& folder);

// `filename` with the port path before its extension: "out.hex" becomes "out.1-4.2.hex".
std::string boardFileName(const std::string& filename, const std::string& port_path);
