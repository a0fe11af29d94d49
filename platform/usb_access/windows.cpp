// USB access on Windows: libusb reaches a device through the WinUSB driver, which Zadig binds to
// it; nothing shows beforehand whether it is bound.

#include "platform/usb_access/usb_access.h"

namespace platform {

bool mayOpenUsbDevice(unsigned, unsigned) {
    return true;
}

std::string usbAccessAdvice(unsigned, unsigned) {
    return "no access to the board: bind the WinUSB driver to it with Zadig (see README-windows.txt) and "
           "replug the board";
}

std::string usbAccessHint(unsigned, unsigned) {
    return "Hint: no access to the board; bind the WinUSB driver to it with Zadig (see README-windows.txt) "
           "and "
           "replug the board";
}

}  // namespace platform
