#include <signal.h>

#include "cli/command_line.h"
#include "procedures/board_service.h"
#include "procedures/procedures.h"

int main(int argc, char** argv) {
    // A console that went away (a closed pipe) is a write error that the run stops on and
    // reports, up to the last line, instead of a silent end.
    signal(SIGPIPE, SIG_IGN);
    return runCommandLine(argc, argv, {readEeprom, writeEeprom, verifyEeprom}, {listBoards, serveBoards});
}
