#pragma once

#include <string>
#include <vector>

namespace fx2sim {

// The environment of the command under test: this process's own (which holds the testbed's
// UMOCKDEV_DIR) with `uevent_names_library` (writeUeventNamesLibrary) and the umockdev preload
// library, in this order, in front of LD_PRELOAD, and ASan's link order check switched off, as
// the preload libraries would otherwise come before ASan's runtime.
std::vector<std::string> commandEnvironment(const std::string& uevent_names_library);

enum class FilePermissions {
    // The command keeps whatever this process may do.
    Inherited,
    // Run as root, the command still meets file permissions, as an ordinary user does.
    Enforced,
};

// Runs `command` (looked up in PATH when it has no slash) with `environment`, sharing this
// process's working directory and standard streams, and waits for it. Returns its exit
// status, or 128 + signal number when a signal ended it. Throws std::runtime_error when it
// cannot be started.
int runCommand(const std::vector<std::string>& command, const std::vector<std::string>& environment,
               FilePermissions permissions = FilePermissions::Inherited);

}  // namespace fx2sim
