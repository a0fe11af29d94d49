#include "error/vantrel_error.h"

#include <gtest/gtest.h>
#include <libusb.h>

#include <new>
#include <string>

#include "usb/usb_errors.h"

namespace {

TEST(VantrelError, FormatsLikePrintf) {
    const VantrelError e("Failed to open hex file for reading '%s' (%d)", "a.hex", -3);
    EXPECT_STREQ(e.what(), "Failed to open hex file for reading 'a.hex' (-3)");
}

TEST(VantrelError, KeepsPlainMessageUnchanged) {
    EXPECT_STREQ(VantrelError("No devices found").what(), "No devices found");
}

TEST(VantrelError, CutsMessageAfter99Characters) {
    const std::string long_text(150, 'x');
    const VantrelError e("%s", long_text.c_str());
    EXPECT_EQ(std::string(e.what()), long_text.substr(0, 99));

    const std::string exactly_99(99, 'y');
    EXPECT_EQ(std::string(VantrelError("%s", exactly_99.c_str()).what()), exactly_99);
}

// Whoever must act on an error asks it what failed: the kind, and libusb's code for a transfer.
TEST(VantrelError, KeepsItsKindAndLibusbsCode) {
    const VantrelError plain("Firmware verify failed");
    EXPECT_EQ(plain.kind(), ErrorKind::Other);
    EXPECT_EQ(plain.usbCode(), 0);
    const VantrelError timeout = controlTransferFailed(LIBUSB_ERROR_TIMEOUT);
    EXPECT_EQ(timeout.kind(), ErrorKind::Usb);
    EXPECT_EQ(timeout.usbCode(), LIBUSB_ERROR_TIMEOUT);
    EXPECT_STREQ(timeout.what(), "libusb_control_transfer() failed, send failed (USB error = -7)\n");
    EXPECT_EQ(shortControlTransfer(63).kind(), ErrorKind::Usb);
    EXPECT_EQ(errorKind(std::bad_alloc()), ErrorKind::Other);
    EXPECT_EQ(errorKind(VantrelError(ErrorKind::Stopped, "Stopped by SIGINT; EEPROM unchanged")),
              ErrorKind::Stopped);
}

TEST(VantrelError, IsCaughtThroughStandardBase) {
    try {
        throw VantrelError("Value %d", 7);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Value 7");
        return;
    }
    FAIL() << "not caught as std::exception";
}

}  // namespace
