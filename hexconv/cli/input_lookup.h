#pragma once

#include <string>
#include <string_view>
#include <vector>

struct InputEntry {
    std::string name;  // as the file system spells it, without the directory part
    bool is_directory = false;
};

// The directory entries that match the input name. A single name is taken as it is, of every
// kind (a directory, a FIFO or a device included). A mask's '*' and '?' are matched against the
// names in the mask's directory as the system's own tools match them (platform/files), and find
// regular files only (links followed), so that a FIFO or a device never blocks a batch. The
// entries come in name order so that every file system gives the same run.
std::vector<InputEntry> findInputEntries(std::string_view in_name, bool mask_mode);
