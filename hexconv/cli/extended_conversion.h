// One file's conversion in the extended mode (-x), with errors that name the line at fault.
#pragma once

#include <string>

#include "cli/file_io.h"
#include "cli/settings.h"
#include "engine/extended_hex_reader.h"

// Reads the HEX input file name whole; a fault ends the run with its error line.
TExtendedHexResult readExtendedHexFile(const std::string& name, const InputFile& input, std::uint8_t fill);

// Convert the input file name in the direction that the settings give and write the output; any
// failure ends the run through fatalError. A HEX file is read in pieces, a binary one whole.
void convertExtendedHexFile(const std::string& name, const InputFile& input, const Settings& settings);
void convertExtendedBinaryFile(const std::string& name, const InputFile& input, const Settings& settings);
