#pragma once

#include <string>

#include "settings.h"

// Converts one input file: fixes the direction (the first file decides when no option did),
// the output name, converts the contents and writes the output whole. Any failure ends the run
// through fatalError.
void convertFile(const std::string& name, Settings& settings);
