#pragma once

#include <string>

#include "files/run_folder.h"

// Which EEPROM access firmware file to load: the user's own "Vend_Ax.hex" in the run's folder
// when there is one, else the firmware installed with the running program.
struct FirmwareFile {
    // "Vend_Ax.hex", which counts from the run's folder, or the installed file's absolute path.
    std::string path;
    // True for the installed firmware, which the user is told about.
    bool installed;
};

// Any directory entry named "Vend_Ax.hex" counts as the user's, also one that cannot be read:
// loading then fails with its error rather than quietly using another firmware. Without
// either file the answer is "Vend_Ax.hex", so that loading fails with the usual error.
FirmwareFile findEepromAccessFirmware(const RunFolder& folder);
