#pragma once

#include "console/console.h"
#include "service/board_service.h"

// Accepts or refuses the command line, prints the type and action lines on `console`, hands the
// action to `service` and reports any exception as an "Error: " line. Returns the process exit
// status (error/exit_status.h).
int runCommandLine(int argc, char** argv, Console& console, const BoardService& service);
