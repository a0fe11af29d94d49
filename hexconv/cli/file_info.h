// hexconv --info: a summary of each file instead of a conversion.
#pragma once

#include <string>
#include <vector>

// Shows a block for every file that the words after --info name (names and masks, and -fh=XX for
// the fill byte of holes); returns the exit code, or ends the run through fatalError.
int showFileInfo(const std::vector<std::string>& words);
