#pragma once

#include <string>

// Names of temporary files, shared by the implementations of every system.
namespace platform::detail {

// A name for a temporary file beside the file named `file_name` (a name without folder), hidden
// from masks and listings by its leading '.', which differs on every call: the file's name, cut
// to leave room, and random letters.
std::string tempNameFor(const std::string& file_name);

}  // namespace platform::detail
