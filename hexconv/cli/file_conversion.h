#pragma once

#include <string>
#include <string_view>

#include "cli/file_io.h"
#include "cli/settings.h"

// Converts one input file: fixes the direction (the first file decides when no option did),
// the output name, converts the contents and writes the output whole. Any failure ends the run
// through fatalError.
void convertFile(const std::string& name, Settings& settings);

// Ends the run with the file layer's message, and its reason on a line of its own where the
// message has none.
[[noreturn]] void fatalFileError(const FileFailure& failure);

// Write the output whole or end the run with the file layer's message.
void writeOutputOrFail(const std::string& name, std::string_view contents);
void writeOutputOrFail(const std::string& name, const OutputPieces& pieces);
