#include "fx2/usb_ids.h"

// Every board here is an FX2 served by the same requests; they differ only in identity.
const UsbId usbIds[] = {
    {0x0925, 0x3881, "Saleae Logic Analyser"},
    {0x04B4, 0x8613, "Cypress evaluation board"},
    {0x2A0E, 0x0020, "DSLogic Plus"},
    {0x2A0E, 0x0021, "DSLogic Basic"},
    {0x2A0E, 0x0030, "DSLogic Plus (PANGO)"},
    {0x2A0E, 0x0031, "DSLogic U2Basic (PANGO)"},
    {0x2A0E, 0x0034, "DSLogic Plus (PANGO) V2"},
    {0x2A0E, 0x0035, "DSLogic U2Basic (PANGO) V2"},
    {0x2A0E, 0x0029, "DSLogic U2Basic"},
    {0x08A9, 0x0014, "Broken 24MHz LA"},
    {0x0000, 0x0000, nullptr},
};

const UsbId fx2DefaultIds[] = {
    {0x04B4, 0x8613, "FX2 or FX2LP at its default ids"},
    {0x04B4, 0x6473, "FX1 at its default ids"},
    {0x0000, 0x0000, nullptr},
};

const UsbId* findUsbId(const UsbId* table, uint16_t vid, uint16_t pid) {
    for (const UsbId* row = table; row->vid != 0; row++) {
        if (row->vid == vid && row->pid == pid) {
            return row;
        }
    }
    return nullptr;
}
