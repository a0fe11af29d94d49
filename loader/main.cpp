#include <memory>

#include "cli/command_line.h"
#include "console/standard_console.h"
#include "platform/signals/stop_requests.h"
#include "service/board_service.h"
#include "usb/libusb_device.h"

int main(int argc, char** argv) {
    // A console that went away (a closed pipe) is a write error that the run stops on and
    // reports, up to the last line, instead of a silent end.
    platform::reportLostReadersAsWriteErrors();
    StandardConsole console;
    const int status = runCommandLine(
        argc, argv, console,
        boardService(console, RunFolder::workingDirectory(), [] { return std::make_unique<Libusb>(); }));
    // The last text reaches its reader before the end; a stop signal ends this wait as it
    // ends any process.
    console.deliver([] { return false; });
    return status;
}
