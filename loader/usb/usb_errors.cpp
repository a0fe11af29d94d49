#include "usb/usb_errors.h"

VantrelError controlTransferFailed(int rc) {
    VantrelError error(ErrorKind::Usb, "libusb_control_transfer() failed, send failed (USB error = %d)\n",
                       rc);
    error.setUsbCode(rc);
    return error;
}

VantrelError shortControlTransfer(int count) {
    return VantrelError(ErrorKind::Usb, "libusb_control_transfer() failed, only %d bytes transferred)\n",
                        count);
}
