#pragma once

#include <string>
#include <string_view>
#include <vector>

struct InputEntry {
    std::string name;  // as the file system spells it, without the directory part
    bool is_directory = false;
};

// The directory entries that match the input name, of every kind (hidden ones and directories
// included). A mask's '*' and '?' are matched against the names in the mask's directory, case
// sensitively; the entries come in name order so that every file system gives the same run.
std::vector<InputEntry> findInputEntries(std::string_view in_name, bool mask_mode);
