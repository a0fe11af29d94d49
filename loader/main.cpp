#include "cli/command_line.h"
#include "procedures/board_service.h"
#include "procedures/procedures.h"

int main(int argc, char** argv) {
    return runCommandLine(argc, argv, {readEeprom, writeEeprom, verifyEeprom}, {listBoards, serveBoards});
}
