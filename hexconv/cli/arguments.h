#pragma once

#include <string>
#include <vector>

#include "cli/settings.h"

// Classifies the words after the program name, first to last, into the settings. The first bad
// word ends the run through fatalError; later words are not looked at.
void classifyArguments(const std::vector<std::string>& arguments, Settings& settings);

// The words after --info: the names and masks of the files, in order, and -fh=XX into the
// settings. A bad word ends the run through fatalError.
std::vector<std::string> classifyInfoArguments(const std::vector<std::string>& words, Settings& settings);
