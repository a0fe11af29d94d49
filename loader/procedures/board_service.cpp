#include "procedures/board_service.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "error/vantrel_error.h"
#include "fx2/requests.h"
#include "procedures/board_console.h"
#include "procedures/board_files.h"
#include "procedures/board_progress.h"
#include "procedures/console_progress.h"
#include "procedures/procedures.h"
#include "procedures/stop_signals.h"
#include "usb/board_selector.h"
#include "usb/libusb_device.h"

namespace {

// Often enough that a board plugged in is taken up at once, seldom enough to cost nothing.
constexpr auto RESCAN_INTERVAL = std::chrono::milliseconds(200);

void noteOutsideTable(const ServiceableBoard& board) {
    if (!board.in_table) {
        std::fprintf(console(), "%s at %s is not in the table; serving it as an FX2\n",
                     board.device.ids().c_str(), board.device.port_path.c_str());
    }
}

// The action on an open board, under the file names given.
void runAction(Libusb::Device_Internal& board, ProgressSink& progress, EepromAction action,
               const EepromTypes& eepromType, const std::string& filename,
               const std::string& backup_filename) {
    switch (action) {
        case EepromAction::Read:
            std::fprintf(console(), "Found PID = 0x%04X, VID = 0x%04X, '%s'\n", board.pid, board.vid,
                         board.description);
            readEeprom(board, progress, eepromType, filename);
            break;
        case EepromAction::Program:
            writeEeprom(board, progress, eepromType, filename, backup_filename);
            break;
        case EepromAction::Verify:
            verifyEeprom(board, progress, eepromType, filename);
            break;
    }
}

const char* actionName(EepromAction action) {
    switch (action) {
        case EepromAction::Read:
            return "read into";
        case EepromAction::Program:
            return "programmed from";
        case EepromAction::Verify:
            break;
    }
    return "verified against";
}

// An error's text as one line: libusb's messages end in a line end of their own.
std::string oneLine(const std::exception& error) {
    std::string text = error.what();
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// The boards served so far when several are: their results, as they come from their threads.
class Results {
public:
    // `order` counts the boards from 1 as they were taken up: under --each one port may see
    // several boards, and even the same ids.
    void add(unsigned order, const AttachedDevice& device, bool ok) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (ok) {
            served_ok++;
        } else {
            failed.emplace(
                order, "board " + std::to_string(order) + " at " + device.port_path + ", " + device.ids());
        }
    }

    // The summary; throws when any board failed.
    void finish() {
        std::string failed_list;
        for (const auto& [order, board] : failed) {
            failed_list += (failed_list.empty() ? " (" : "; ") + board;
        }
        const size_t served = served_ok + failed.size();
        std::printf("Served %zu board%s: %zu OK, %zu failed%s%s\n", served, served == 1 ? "" : "s", served_ok,
                    failed.size(), failed_list.c_str(), failed.empty() ? "" : ")");
        if (!failed.empty()) {
            throw VantrelError("%zu of %zu boards failed", failed.size(), served);
        }
    }

private:
    std::mutex mutex;
    size_t served_ok = 0;
    std::map<unsigned, std::string> failed;
};

// Whether a run that failed had saved its backup: the name was free when the run began. Its
// error line may be cut short before the name, which is long with port path and time.
bool backupSaved(const std::string& backup) {
    std::error_code error;
    return std::filesystem::exists(std::filesystem::symlink_status(backup, error));
}

std::string backupLine(const std::string& backup) {
    return "The old EEPROM contents are in " + backup;
}

// The device at the same port with the same address, as another context sees it.
AttachedDevice sameDeviceIn(Libusb& context, const AttachedDevice& device) {
    for (AttachedDevice& seen : context.attachedDevices()) {
        if (seen.port_path == device.port_path && seen.address == device.address) {
            return seen;
        }
    }
    throw VantrelError("No device found at port %s", device.port_path.c_str());
}

// One board among several, on its own thread: everything it prints carries its port path, its
// files are its own, and whatever happens ends in its result line.
void serveOneOfSeveral(const ServiceableBoard& board, unsigned order, EepromAction action,
                       const EepromTypes& eepromType, const std::string& filename, BoardOutputNames& outputs,
                       Results& results) {
    const std::string& port_path = board.device.port_path;
    const std::string own_filename =
        action == EepromAction::Read ? outputs.take(filename, port_path) : filename;
    const std::string backup = boardBackupName(port_path);
    BoardConsole out(port_path + ": ");
    std::string result;
    bool ok = false;
    try {
        noteOutsideTable(board);
        // A context of the board's own: with one shared, the thread that handles libusb's events
        // handles those of every board, and the others queue for it.
        Libusb own_context;
        const Libusb::Device handle =
            Libusb::openDevice(sameDeviceIn(own_context, board.device), board.description);
        BoardProgress progress(eepromType.size / MAX_EP0_PACKET_SIZE);
        runAction(*handle, progress, action, eepromType, own_filename, backup);
        result = "OK";
        ok = true;
    } catch (const std::exception& error) {
        result = "Error: " + oneLine(error);
        if (const auto* own = dynamic_cast<const VantrelError*>(&error);
            own != nullptr && !own->advice().empty()) {
            out.line(own->advice());
        }
        if (backupSaved(backup)) {
            out.line(backupLine(backup));
        }
    }
    out.line(board.device.ids() + " " + actionName(action) + " " + own_filename + ": " + result);
    results.add(order, board.device, ok);
}

// A board's presence on the bus: plugged in again, it has another address.
std::string presence(const AttachedDevice& device) {
    return device.port_path + "@" + std::to_string(device.address);
}

void serveChosen(Libusb& libusb, const BoardChoice& choice, EepromAction action,
                 const EepromTypes& eepromType, const std::string& filename) {
    const ServiceableBoard board = BoardSelector(choice.which).choose(libusb.attachedDevices());
    noteOutsideTable(board);
    const Libusb::Device handle = Libusb::openDevice(board.device, board.description);
    ConsoleProgress progress;
    const std::string backup = boardBackupName(board.device.port_path);
    try {
        runAction(*handle, progress, action, eepromType, filename, backup);
    } catch (const std::exception&) {
        if (backupSaved(backup)) {
            std::printf("\n%s\n", backupLine(backup).c_str());
        }
        throw;
    }
}

void serveAll(Libusb& libusb, EepromAction action, const EepromTypes& eepromType,
              const std::string& filename) {
    const std::vector<ServiceableBoard> boards = serviceableBoards(libusb.attachedDevices());
    if (boards.empty()) {
        throw VantrelError("No devices found");
    }
    Results results;
    BoardOutputNames outputs;
    {
        std::vector<std::jthread> threads;
        unsigned order = 0;
        for (const ServiceableBoard& board : boards) {
            threads.emplace_back([&, board, order = ++order] {
                serveOneOfSeveral(board, order, action, eepromType, filename, outputs, results);
            });
        }
    }
    results.finish();
}

void serveEach(Libusb& libusb, std::optional<unsigned> count, EepromAction action,
               const EepromTypes& eepromType, const std::string& filename) {
    Results results;
    BoardOutputNames outputs;
    {
        std::vector<std::jthread> threads;
        // Boards taken up and still on the bus; one that leaves may come back to be served again.
        std::set<std::string> taken;
        unsigned started = 0;
        while (!stopSignalled() && (!count || started < *count)) {
            const std::vector<ServiceableBoard> boards = serviceableBoards(libusb.attachedDevices());
            std::set<std::string> present;
            for (const ServiceableBoard& board : boards) {
                present.insert(presence(board.device));
            }
            std::erase_if(taken, [&](const std::string& key) { return !present.contains(key); });
            for (const ServiceableBoard& board : boards) {
                if ((!count || started < *count) && taken.insert(presence(board.device)).second) {
                    threads.emplace_back([&, board, order = ++started] {
                        serveOneOfSeveral(board, order, action, eepromType, filename, outputs, results);
                    });
                }
            }
            std::this_thread::sleep_for(RESCAN_INTERVAL);
        }
    }
    results.finish();
}

}  // namespace

void listBoards() {
    Libusb libusb;
    const std::vector<ServiceableBoard> boards = serviceableBoards(libusb.attachedDevices());
    if (boards.empty()) {
        std::printf("No boards found\n");
    }
    for (const ServiceableBoard& board : boards) {
        const AttachedDevice& device = board.device;
        // What opening it would need; asking the node sends nothing to the board.
        const bool may_open = access(device.deviceNode().c_str(), R_OK | W_OK) == 0;
        std::printf("%-10s bus %03u address %03u  %s  %-28s %s\n", device.port_path.c_str(), device.bus,
                    device.address, device.ids().c_str(), board.description,
                    may_open
                        ? "may open"
                        : ("no access to " + device.deviceNode() + ": install the udev rule " +
                           UDEV_RULE_FILE_NAME + " (see 'man vantrel') and replug the board, or run as root")
                              .c_str());
    }
}

void serveBoards(const BoardChoice& choice, EepromAction action, EepromTypes eepromType,
                 const std::string& filename) {
    if (choice.mode != BoardChoice::Mode::Chosen && action == EepromAction::Read) {
        refuseOutputWithoutNeighbours(filename);
    }
    // Declared in this order so that they end in the reverse one.
    const StopSignals stop_signals;
    Libusb libusb;
    switch (choice.mode) {
        case BoardChoice::Mode::Chosen:
            serveChosen(libusb, choice, action, eepromType, filename);
            break;
        case BoardChoice::Mode::All:
            serveAll(libusb, action, eepromType, filename);
            break;
        case BoardChoice::Mode::Each:
            serveEach(libusb, choice.count, action, eepromType, filename);
            break;
    }
}
