#pragma once

#include <optional>
#include <string>

#include "fx2/eeprom_types.h"

enum class EepromAction { Read, Program, Verify };

// Which boards a run serves, as the words before the usual ones choose them.
struct BoardChoice {
    enum class Mode {
        // -d: the one board that `which` selects.
        Chosen,
        // --all: every board attached now, at the same time.
        All,
        // --each: every board attached now or plugged in later, until a stop signal or `count`.
        Each,
    };
    Mode mode;
    std::string which;
    std::optional<unsigned> count;
};

// One line per board that vantrel could serve, with whether this user may open it. Sends
// nothing to any board.
void listBoards();

// Runs `action` on the chosen boards. The chosen one runs as without -d, but its backup is a
// file of its own. Several boards are served one thread each, every board's lines prefixed with
// its port path, its backup and -r output in files of their own, each ending in a result line;
// then a summary, and a VantrelError when any board failed.
void serveBoards(const BoardChoice& choice, EepromAction action, EepromTypes eepromType,
                 const std::string& filename);
