#include "service/board_service.h"

#include <atomic>
#include <chrono>
#include <exception>
#include <list>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "error/vantrel_error.h"
#include "procedures/console_progress.h"
#include "procedures/procedures.h"
#include "procedures/run_context.h"
#include "procedures/stop_signals.h"
#include "service/board_console.h"
#include "service/board_files.h"
#include "service/board_progress.h"

namespace {

// Often enough that a board plugged in is taken up at once, seldom enough to cost nothing.
constexpr auto RESCAN_INTERVAL = std::chrono::milliseconds(200);

void noteOutsideTable(Console& console, const ServiceableBoard& board) {
    if (!board.in_table) {
        console.print("%s at %s is not in the table; serving it as an FX2\n", board.device.ids().c_str(),
                      board.device.port_path.c_str());
    }
}

// The action on an open board, under the file names given.
void runAction(ControlPipe& pipe, RunContext& run, ProgressSink& progress, const ServiceableBoard& board,
               EepromAction action, const std::optional<EepromTypes>& eepromType, const std::string& filename,
               const std::string& backup_filename, const ActionOptions& options) {
    switch (action) {
        case EepromAction::Read:
            run.console().print("Found PID = 0x%04X, VID = 0x%04X, '%s'\n", board.device.pid,
                                board.device.vid, board.description);
            readEeprom(pipe, run, progress, eepromType, filename, options);
            break;
        case EepromAction::Program:
            writeEeprom(pipe, run, progress, eepromType, filename, backup_filename, options);
            break;
        case EepromAction::Verify:
            verifyEeprom(pipe, run, progress, eepromType, filename, options);
            break;
        case EepromAction::RunFirmware:
            runFirmware(pipe, run, progress, filename);
            break;
    }
}

// What was done to a board, for its result line.
std::string actionText(EepromAction action, const std::string& filename, const ActionOptions& options) {
    switch (action) {
        case EepromAction::Read:
            return "read into " + filename;
        case EepromAction::Program:
            if (options.c2) return "programmed with a C2 image of " + filename;
            if (options.ids) return "given new ids";
            return "programmed from " + filename;
        case EepromAction::RunFirmware:
            return "running " + filename;
        case EepromAction::Verify:
            break;
    }
    return "verified against " + filename;
}

// An error's text as one line: libusb's messages end in a line end of their own.
std::string oneLine(const std::exception& error) {
    std::string text = error.what();
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    return text;
}

// Where the old contents are, once a programming run that failed had saved its backup. Its error
// line may be cut short before the name, which is long with port path and time.
std::string backupLine(const std::string& backup) {
    return "The old EEPROM contents are in " + backup;
}

std::string savedBackup(const std::exception& error) {
    const auto* own = dynamic_cast<const VantrelError*>(&error);
    return own != nullptr ? own->savedBackup() : "";
}

// The boards served so far when several are: their results, as they come from their threads.
class Results {
public:
    // `order` counts the boards from 1 as they were taken up: under --each one port may see
    // several boards, and even the same ids. `failure`: the kind of the board's error; none when
    // it was served.
    void add(unsigned order, const AttachedDevice& device, std::optional<ErrorKind> failure) {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!failure) {
            served_ok++;
            return;
        }
        failed.emplace(order,
                       "board " + std::to_string(order) + " at " + device.port_path + ", " + device.ids());
        failure_kinds.insert(*failure);
    }

    // The summary; throws when any board failed.
    void finish(Console& console) {
        std::string failed_list;
        for (const auto& [order, board] : failed) {
            failed_list += (failed_list.empty() ? " (" : "; ") + board;
        }
        const size_t served = served_ok + failed.size();
        console.writeOutcome("Served " + std::to_string(served) + " board" + (served == 1 ? "" : "s") + ": " +
                             std::to_string(served_ok) + " OK, " + std::to_string(failed.size()) + " failed" +
                             (failed.empty() ? "" : failed_list + ")") + "\n");
        if (!failed.empty()) {
            // Boards that all failed the same way give that kind, for the exit status.
            throw VantrelError(failure_kinds.size() == 1 ? *failure_kinds.begin() : ErrorKind::Other,
                               "%zu of %zu boards failed", failed.size(), served);
        }
    }

private:
    std::mutex mutex;
    size_t served_ok = 0;
    std::map<unsigned, std::string> failed;
    std::set<ErrorKind> failure_kinds;
};

// The one board of a run: its text on the run's console as it comes.
void serveOne(Bus& bus, Console& console, const StopCheck& stop, const RunFolder& folder,
              const ServiceableBoard& board, EepromAction action,
              const std::optional<EepromTypes>& eepromType, const std::string& filename,
              const std::string& backup, bool backup_of_its_own, const ActionOptions& options) {
    const std::unique_ptr<ControlPipe> pipe = bus.open(board.device, false);
    RunContext run(console, stop, folder);
    ConsoleProgress progress(run);
    try {
        runAction(*pipe, run, progress, board, action, eepromType, filename, backup, options);
    } catch (const std::exception& error) {
        // Without a backup of its own the error line names the backup, unless the EEPROM reads
        // back otherwise than the image: no transfer failed, and the board holds neither.
        if (const std::string saved = savedBackup(error);
            !saved.empty() && (backup_of_its_own || errorKind(error) == ErrorKind::Differs)) {
            console.print("\n%s\n", backupLine(saved).c_str());
        }
        throw;
    }
}

// One board among several, on its own thread: everything it prints carries its port path, its
// files are its own, and whatever happens ends in its result line.
void serveOneOfSeveral(Bus& bus, Console& console, const StopCheck& stop, const RunFolder& folder,
                       const ServiceableBoard& board, unsigned order, EepromAction action,
                       const std::optional<EepromTypes>& eepromType, const std::string& filename,
                       const ActionOptions& options, BoardOutputNames& outputs, Results& results) {
    const std::string& port_path = board.device.port_path;
    const std::string own_filename =
        action == EepromAction::Read ? outputs.take(filename, port_path) : filename;
    BoardConsole out(console, port_path + ": ");
    RunContext run(out, stop, folder);
    std::string result;
    std::optional<ErrorKind> failure;
    try {
        noteOutsideTable(out, board);
        const std::unique_ptr<ControlPipe> pipe = bus.open(board.device, true);
        BoardProgress progress(run);
        runAction(*pipe, run, progress, board, action, eepromType, own_filename,
                  boardBackupName(port_path, folder), options);
        result = "OK";
    } catch (const std::exception& error) {
        result = "Error: " + oneLine(error);
        failure = errorKind(error);
        if (const auto* own = dynamic_cast<const VantrelError*>(&error);
            own != nullptr && !own->advice().empty()) {
            // Each line of it under the board's port path.
            std::istringstream advice(own->advice());
            for (std::string line; std::getline(advice, line);) out.line(line);
        }
        if (const std::string saved = savedBackup(error); !saved.empty()) {
            out.line(backupLine(saved));
        }
    }
    out.line(board.device.ids() + " " + actionText(action, own_filename, options) + ": " + result);
    results.add(order, board.device, failure);
}

// A board's presence on the bus: plugged in again, it has another address.
std::string presence(const AttachedDevice& device) {
    return device.port_path + "@" + std::to_string(device.address);
}

void serveAll(Bus& bus, Console& console, const StopCheck& stop, const RunFolder& folder, EepromAction action,
              const std::optional<EepromTypes>& eepromType, const std::string& filename,
              const ActionOptions& options) {
    const std::vector<ServiceableBoard> boards = serviceableBoards(bus.attachedDevices());
    if (boards.empty()) {
        VantrelError error(ErrorKind::NoBoard, "No devices found");
        error.setAdvice(NO_BOARD_ADVICE);
        throw error;
    }
    Results results;
    BoardOutputNames outputs;
    {
        std::vector<std::jthread> threads;
        unsigned order = 0;
        for (const ServiceableBoard& board : boards) {
            threads.emplace_back([&, board, order = ++order] {
                serveOneOfSeveral(bus, console, stop, folder, board, order, action, eepromType, filename,
                                  options, outputs, results);
            });
        }
    }
    results.finish(console);
}

// A board's thread in --each, and whether it has finished, so that it can go.
struct Serving {
    std::shared_ptr<std::atomic<bool>> done = std::make_shared<std::atomic<bool>>(false);
    std::jthread thread;
};

void serveEach(Bus& bus, Console& console, const StopCheck& stop, const RunFolder& folder,
               std::optional<unsigned> count, EepromAction action,
               const std::optional<EepromTypes>& eepromType, const std::string& filename,
               const ActionOptions& options) {
    Results results;
    BoardOutputNames outputs;
    {
        std::list<Serving> serving;
        // Boards taken up and still on the bus; one that leaves may come back to be served again.
        std::set<std::string> taken;
        unsigned started = 0;
        while (stop.stopRequest() == nullptr && (!count || started < *count)) {
            // A run that has ended leaves nothing to wait for.
            serving.remove_if([](const Serving& board) { return board.done->load(); });
            const std::vector<ServiceableBoard> boards = serviceableBoards(bus.attachedDevices());
            std::set<std::string> present;
            for (const ServiceableBoard& board : boards) {
                present.insert(presence(board.device));
            }
            std::erase_if(taken, [&](const std::string& key) { return !present.contains(key); });
            for (const ServiceableBoard& board : boards) {
                if ((!count || started < *count) && taken.insert(presence(board.device)).second) {
                    Serving& one = serving.emplace_back();
                    one.thread = std::jthread([&, board, order = ++started, done = one.done] {
                        serveOneOfSeveral(bus, console, stop, folder, board, order, action, eepromType,
                                          filename, options, outputs, results);
                        *done = true;
                    });
                }
            }
            std::this_thread::sleep_for(RESCAN_INTERVAL);
        }
    }
    results.finish(console);
}

}  // namespace

BoardService boardService(Console& console, RunFolder folder,
                          std::function<std::unique_ptr<Bus>()> make_bus) {
    return {
        [&console, make_bus] {
            const std::unique_ptr<Bus> bus = make_bus();
            listBoards(*bus, console);
        },
        [&console, folder, make_bus](const BoardChoice& choice, EepromAction action,
                                     std::optional<EepromTypes> eepromType, const std::string& filename,
                                     const ActionOptions& options) {
            // Declared in this order so that they end in the reverse one.
            const StopSignals stop_signals;
            const std::unique_ptr<Bus> bus = make_bus();
            // What the boards left reaches the user before the run ends, or on standard error
            // once a stop gives up on a console that does not take it.
            const auto deliver = [&] {
                console.deliver([&] { return stop_signals.stopRequest() != nullptr; });
            };
            try {
                serveBoards(*bus, console, stop_signals, folder, choice, action, eepromType, filename,
                            options);
            } catch (...) {
                deliver();
                throw;
            }
            deliver();
        },
    };
}

void listBoards(Bus& bus, Console& console) {
    const std::vector<ServiceableBoard> boards = serviceableBoards(bus.attachedDevices());
    if (boards.empty()) {
        console.write("No boards found\n");
    }
    for (const ServiceableBoard& board : boards) {
        const AttachedDevice& device = board.device;
        console.print("%-10s bus %03u address %03u  %s  %-28s %s\n", device.port_path.c_str(), device.bus,
                      device.address, device.ids().c_str(), board.description,
                      device.may_open
                          ? "may open"
                          : ("no access to " + device.deviceNode() + ": " + accessAdvice()).c_str());
    }
}

void serveBoards(Bus& bus, Console& console, const StopCheck& stop, const RunFolder& folder,
                 const BoardChoice& choice, EepromAction action, std::optional<EepromTypes> eepromType,
                 const std::string& filename, const ActionOptions& options) {
    const bool several = choice.mode == BoardChoice::Mode::All || choice.mode == BoardChoice::Mode::Each;
    if (several && action == EepromAction::Read) {
        refuseOutputWithoutNeighbours(filename, folder);
    }
    switch (choice.mode) {
        case BoardChoice::Mode::TheTable:
            serveOne(bus, console, stop, folder, theBoardOfTheTable(bus.attachedDevices()), action,
                     eepromType, filename, SAVED_EEPROM_IMAGE_FILENAME, false, options);
            break;
        case BoardChoice::Mode::Chosen: {
            const ServiceableBoard board = choice.selector->choose(bus.attachedDevices());
            noteOutsideTable(console, board);
            serveOne(bus, console, stop, folder, board, action, eepromType, filename,
                     boardBackupName(board.device.port_path, folder), true, options);
            break;
        }
        case BoardChoice::Mode::All:
            serveAll(bus, console, stop, folder, action, eepromType, filename, options);
            break;
        case BoardChoice::Mode::Each:
            serveEach(bus, console, stop, folder, choice.count, action, eepromType, filename, options);
            break;
    }
}
