#include "procedures/console_progress.h"

#include <cstdio>

#include "procedures/board_console.h"
#include "procedures/stop_signals.h"

void ConsoleProgress::betweenBlocks() {
    stopIfSignalled();
}

void ConsoleProgress::firmwareChecked(bool same) {
    std::fprintf(console(), same ? "Firmware download OK\n" : "Firmware verify failed\n");
}

void ConsoleProgress::eepromWriteStarted() {
    std::printf("Programming\n");
    count = 0;
}

// 49 dots to a line; the 50th block of a line is shown by the line break itself.
void ConsoleProgress::eepromBlockWritten() {
    count++;
    if (count <= 49) {
        std::putchar('.');
    } else {
        std::putchar('\n');
        count = 0;
    }
    // Each mark shows as its block completes, so a slow or stuck write is visible: the stop
    // check between two blocks flushes standard output.
}

void ConsoleProgress::eepromWriteFinished() {
    std::putchar('\n');
}
