#include "procedures/console_progress.h"

void ConsoleProgress::betweenBlocks() {
    run.stopIfAsked();
}

void ConsoleProgress::firmwareChecked(bool same) {
    run.console().write(same ? "Firmware download OK\n" : "Firmware verify failed\n");
}

void ConsoleProgress::eepromWriteStarted(uint32_t) {
    run.console().write("Programming\n");
    count = 0;
}

// 49 dots to a line; the 50th block of a line is shown by the line break itself.
void ConsoleProgress::eepromBlockWritten() {
    count++;
    if (count <= 49) {
        run.console().write(".");
    } else {
        run.console().write("\n");
        count = 0;
    }
    // Each mark shows as its block completes, so a slow or stuck write is visible: the stop
    // check between two blocks sends the console's text on.
}

void ConsoleProgress::eepromWriteFinished() {
    run.console().write("\n");
}
