#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "console/console.h"
#include "files/run_folder.h"
#include "fx2/eeprom_types.h"
#include "procedures/procedures.h"
#include "procedures/stop_check.h"
#include "usb/board_selector.h"
#include "usb/bus.h"

// Program also stands for --ids and --c2 (ActionOptions say which); RunFirmware is --run.
enum class EepromAction { Read, Program, Verify, RunFirmware };

// Which boards a run serves, as the words before the usual ones choose them.
struct BoardChoice {
    enum class Mode {
        // No such words: the one board of the table; the others on the bus do not count.
        TheTable,
        // -d: the one board that `selector` selects.
        Chosen,
        // --all: every board attached now, at the same time.
        All,
        // --each: every board attached now or plugged in later, until a stop or `count`.
        Each,
    };
    Mode mode = Mode::TheTable;
    std::optional<BoardSelector> selector;
    std::optional<unsigned> count;
};

// What the command line hands a run over to once its words are accepted.
struct BoardService {
    // --list.
    std::function<void()> list;
    // An action on the chosen boards.
    // The type is that of -t, none without it.
    std::function<void(const BoardChoice&, EepromAction, std::optional<EepromTypes>,
                       const std::string& filename, const ActionOptions&)>
        serve;
};

// The service of the program on the bus that `make_bus` makes for each run, writing to
// `console`, its file names counting from `folder`. A run of an action notes the stop signals
// while it lasts, and its bus ends first.
BoardService boardService(Console& console, RunFolder folder, std::function<std::unique_ptr<Bus>()> make_bus);

// One line per board that vantrel could serve, with whether this user may open it. Sends
// nothing to any board.
void listBoards(Bus& bus, Console& console);

// Runs `action` on the chosen boards. One board is served on the console as it is; its backup is
// "saved_eeprom_image.hex", or with -d a file of its own. Several boards are served one thread
// each, every board's lines prefixed with its port path, its backup and -r output in files of
// their own, each ending in a result line; then a summary, and a VantrelError when any board
// failed. File names count from `folder`.
void serveBoards(Bus& bus, Console& console, const StopCheck& stop, const RunFolder& folder,
                 const BoardChoice& choice, EepromAction action, std::optional<EepromTypes> eepromType,
                 const std::string& filename, const ActionOptions& options = {});
