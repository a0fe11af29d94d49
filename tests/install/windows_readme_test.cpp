// The README of the Windows zip lists every board that vantrel serves, with the ids as Zadig
// shows them, so that a user binds WinUSB to the right device.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fx2/usb_ids.h"
#include "temp_dir.h"

namespace {

TEST(WindowsReadme, ListsEveryBoardOfTheTableWithItsIds) {
    const std::string readme = test_support::readFile(WINDOWS_README_PATH);
    for (const UsbId* table : {usbIds, fx2DefaultIds}) {
        for (const UsbId* row = table; row->vid != 0; row++) {
            char line[128];
            std::snprintf(line, sizeof line, "    %04X %04X   %s\n", row->vid, row->pid, row->description);
            EXPECT_NE(readme.find(line), std::string::npos) << line;
        }
    }
}

}  // namespace
