#pragma once

#include "error/vantrel_error.h"

// The errors of a control transfer that failed, as every control pipe onto a board reports them,
// so that a pipe onto a simulated board says what the libusb device says.

// libusb's transfer failed with `rc` (a timeout, a stall, a device gone).
VantrelError controlTransferFailed(int rc);
// The transfer moved `count` bytes instead of the whole data stage.
VantrelError shortControlTransfer(int count);
