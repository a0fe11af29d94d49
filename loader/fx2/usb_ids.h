#pragma once

#include <cstdint>

// One board that vantrel serves, by its USB identity.
struct UsbId {
    uint16_t vid;
    uint16_t pid;
    const char* description;
};

// The boards vantrel talks to, ending with a row whose vid is 0. The udev rule is made from it.
extern const UsbId usbIds[];

// The ids that an FX2-family chip enumerates with when its EEPROM gives none (no part, a blank
// one, or no boot byte C0/C2): FX2 and FX2LP 04B4:8613, FX1 04B4:6473. Chips at these ids run
// the same boot loader, so vantrel can serve them whether or not its table names them.
extern const UsbId fx2DefaultIds[];

// The table's row for these ids, or null.
const UsbId* findUsbId(const UsbId* table, uint16_t vid, uint16_t pid);
