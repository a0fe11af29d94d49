#pragma once

#include <string>

namespace fx2sim {

// Writes the library of sim/preload, which fx2sim carries inside itself, into `directory` and
// returns its path, for the command's LD_PRELOAD in front of umockdev's library. Throws
// std::runtime_error when it cannot be written.
std::string writeUeventNamesLibrary(const std::string& directory);

}  // namespace fx2sim
