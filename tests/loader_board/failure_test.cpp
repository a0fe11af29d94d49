#include <gtest/gtest.h>

#include <filesystem>

#include "board_run.h"
#include "usb/board_selector.h"

namespace board_test {
namespace {

const char* const READ_HEADING = "EEPROM is 24LC02 (256 bytes)\nEEPROM action is Read\n";
const char* const FOUND_LINE = "Found PID = 0x8613, VID = 0x04B4, 'Cypress evaluation board'\n";

// Failures on the way to the EEPROM. Every one ends with status 1, leaves no output file and
// the EEPROM as it was, and (libusb warns otherwise) releases the board and the context.
TEST(BoardFailures, ReportTheCauseAndLeaveNothingBehind) {
    const std::string found = std::string(READ_HEADING) + FOUND_LINE;
    // Holding the CPU, the firmware's RAM blocks out and back, releasing the CPU.
    const size_t bootstrap = firmwareBootstrapLog().size();
    const size_t first_read_back = 2 + (bootstrap - 2) / 2;
    const size_t second_eeprom_read = bootstrap + 2;
    const struct {
        const char* name;
        const char* vid_pid;
        std::vector<std::string> extra_options;
        std::string out;
        // Transfers that reached the board, the failing one included.
        size_t transfers;
        // 4: no board to serve or none opened; 5: a failed transfer.
        int exit_status;
    } cases[] = {
        {"board not in the table",
         "04B4:1004",
         {},
         std::string(READ_HEADING) + "Error: No devices found\n" + NO_BOARD_ADVICE + "\n",
         0,
         4},
        {"two supported boards",
         "04B4:8613",
         {"--board", "0925:3881", "--eeprom-type", "24LC02"},
         std::string(READ_HEADING) +
             "Error: Too many devices found\nHint: choose one with -d and its port path:\n"
             "    1-1  04B4:8613  Cypress evaluation board\n    1-2  0925:3881  Saleae Logic Analyser\n",
         0,
         4},
        {"claim refused",
         "04B4:8613",
         {"--fail-claim", "EBUSY"},
         std::string(READ_HEADING) +
             "Error: libusb_claim_interface(0) failed, rc = (-6):LIBUSB_ERROR_BUSY\n\n"
             "Hint: another program has the board open (PulseView or another sigrok program, say); close it "
             "and try again\n",
         0,
         4},
        {"stall on holding the CPU",
         "04B4:8613",
         {"--fail-at", "1:stall"},
         found + "Error: libusb_control_transfer() failed, send failed (USB error = -9)\n\n",
         1,
         5},
        {"timeout in the second RAM block",
         "04B4:8613",
         {"--fail-at", "3:timeout"},
         found + "Error: libusb_control_transfer() failed, send failed (USB error = -7)\n\n",
         3,
         5},
        {"short RAM read-back",
         "04B4:8613",
         {"--fail-at", std::to_string(first_read_back) + ":short"},
         found + "Error: libusb_control_transfer() failed, only 63 bytes transferred)\n\n",
         first_read_back,
         5},
        {"short EEPROM read",
         "04B4:8613",
         {"--fail-at", std::to_string(second_eeprom_read) + ":short"},
         found +
             "Firmware download OK\nError: libusb_control_transfer() failed, only 63 bytes transferred)\n\n",
         second_eeprom_read,
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        const Bytes contents = pattern(256, 1);
        run.setEeprom(contents);
        auto options = run.boardOptions("24LC02", c.vid_pid);
        options.insert(options.end(), c.extra_options.begin(), c.extra_options.end());

        const auto result = run.run(options, {"-t", "24LC02", "-r", "out.hex"});

        EXPECT_EQ(result.exit_status, c.exit_status);
        EXPECT_EQ(result.out, c.out);
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(result.log.size(), c.transfers);
        EXPECT_FALSE(run.work.exists("out.hex"));
        EXPECT_EQ(run.work.exists("Vend_Ax.cpp"), c.transfers > 0);
        EXPECT_EQ(run.eeprom(), contents);
    }
}

std::string accessAdvice(const std::string& device_node) {
    return "Hint: no write access to " + device_node +
           "; install the udev rule 70-fx2-eeprom-tools.rules (see 'man vantrel') and replug the board, or "
           "run "
           "as root\n";
}

// The board cannot be opened or put into configuration 1. vantrel reports libusb's code and
// name, sends no request, and closes what it opened: libusb would warn of a handle left open.
// Only a lack of access rights adds a line of advice.
TEST(BoardFailures, OpeningAndConfiguringReportLibusbsCode) {
    const std::string unconfigured = "libusb: warning [op_get_configuration] device unconfigured\n";
    const std::string no_access =
        "libusb: error [get_usbfs_fd] libusb couldn't open USB device /dev/bus/usb/001/002, errno=";
    const struct {
        const char* name;
        std::vector<std::string> options;
        const char* error;
        std::string advice;
        std::string err;
        std::vector<std::string> log;
    } cases[] = {
        {"node without access",
         {"--fail-open", "EACCES"},
         "libusb_open() failed, rc = (-3):LIBUSB_ERROR_ACCESS",
         accessAdvice("/dev/bus/usb/001/002"),
         no_access + "13\nlibusb: error [get_usbfs_fd] libusb requires write access to USB device nodes\n",
         {}},
        {"node without a device",
         {"--fail-open", "ENXIO"},
         "libusb_open() failed, rc = (-1):LIBUSB_ERROR_IO",
         "",
         no_access + "6\n",
         {}},
        {"configuration attribute gone",
         {"--fail-get-config"},
         "libusb_get_configuration() failed, rc = (-4):LIBUSB_ERROR_NO_DEVICE",
         "",
         "",
         {}},
        {"configuration busy",
         {"--config", "0", "--fail-set-config", "EBUSY"},
         "libusb_set_configuration(1) failed, rc = (-6):LIBUSB_ERROR_BUSY",
         "",
         unconfigured,
         {"1 SETCONFIG 1"}},
        {"configuration unknown",
         {"--config", "0", "--fail-set-config", "EINVAL"},
         "libusb_set_configuration(1) failed, rc = (-5):LIBUSB_ERROR_NOT_FOUND",
         "",
         unconfigured,
         {"1 SETCONFIG 1"}},
        {"configuration lost to an I/O error",
         {"--config", "0", "--fail-set-config", "EIO"},
         "libusb_set_configuration(1) failed, rc = (-99):LIBUSB_ERROR_OTHER",
         "",
         unconfigured + "libusb: error [op_set_configuration] set configuration failed, errno=5\n",
         {"1 SETCONFIG 1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoardRun run;
        const Bytes contents = pattern(256, 2);
        run.setEeprom(contents);
        auto options = run.boardOptions("24LC02");
        options.insert(options.end(), c.options.begin(), c.options.end());

        const auto result = run.run(options, {"-t", "24LC02", "-r", "out.hex"});

        EXPECT_EQ(result.exit_status, 4);
        EXPECT_EQ(result.out, std::string(READ_HEADING) + "Error: " + c.error + "\n\n" + c.advice);
        EXPECT_EQ(result.err, c.err);
        EXPECT_EQ(result.log, c.log);
        EXPECT_FALSE(run.work.exists("out.hex"));
        EXPECT_FALSE(run.work.exists("Vend_Ax.cpp"));
        EXPECT_EQ(run.eeprom(), contents);
    }
}

// The advice names the node of the board that was refused, here the second device on the bus.
TEST(BoardFailures, AccessAdviceNamesTheRefusedDeviceNode) {
    BoardRun run;
    const auto result = run.run(
        {"--board", "1234:5678", "--board", "0925:3881", "--eeprom-type", "24LC02", "--fail-open", "EACCES"},
        {"-t", "24LC02", "-r", "out.hex"});
    EXPECT_EQ(result.exit_status, 4);
    EXPECT_EQ(result.out, std::string(READ_HEADING) +
                              "Error: libusb_open() failed, rc = (-3):LIBUSB_ERROR_ACCESS\n\n" +
                              accessAdvice("/dev/bus/usb/001/003"));
    EXPECT_NE(result.err.find("/dev/bus/usb/001/003"), std::string::npos) << result.err;
    EXPECT_TRUE(result.log.empty());
}

}  // namespace
}  // namespace board_test
