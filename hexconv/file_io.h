#pragma once

#include <optional>
#include <string>
#include <string_view>

// Each returns the message of the failure, or nothing when the operation succeeded.

// Reads the whole file into contents.
std::optional<std::string> readWholeFile(const std::string& name, std::string& contents);

// Writes contents to a temporary file beside name and renames it into place once complete, so
// that a failure never leaves a partial file and never touches an older file of that name.
std::optional<std::string> replaceFileWhole(const std::string& name, std::string_view contents);
