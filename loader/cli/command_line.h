#pragma once

#include <string>

#include "fx2/eeprom_types.h"
#include "procedures/board_service.h"

// The procedures that a command line dispatches to; main passes the real ones.
struct EepromProcedures {
    void (*read)(EepromTypes, const std::string&);
    void (*write)(EepromTypes, const std::string&);
    void (*verify)(EepromTypes, const std::string&);
};

// What the words that choose boards (--list, -d, --all, --each) dispatch to; main passes the
// real ones. A command line without those words never calls them.
struct BoardProcedures {
    void (*list)() = nullptr;
    void (*serve)(const BoardChoice&, EepromAction, EepromTypes, const std::string&) = nullptr;
};

// Accepts or refuses the command line, prints the type and action lines, runs the chosen
// procedure and reports any exception as an "Error: " line. Returns the process exit status.
int runCommandLine(int argc, char** argv, const EepromProcedures& procedures,
                   const BoardProcedures& boards = {});
