#pragma once

#include <string>

#include "files/run_folder.h"
#include "image/hex_image.h"

// The backup of the EEPROM that a programming run saves before it writes anything.

// Saves `image` as the backup `filename`, which counts from `folder`. An earlier backup there with
// other contents is first kept under the first free numbered name beside it
// (saved_eeprom_image.1.hex, then .2.hex and so on); returns that name, or an empty one when there
// was nothing to keep.
std::string saveBackup(const HexImage& image, const char* filename, const RunFolder& folder);

// `path` with `number` before its extension: "dir/name.hex" becomes "dir/name.<number>.hex".
std::string numberedName(const std::string& path, unsigned number);
