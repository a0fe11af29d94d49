#include "procedures/board_progress.h"

#include <cstdio>

#include "procedures/board_console.h"
#include "procedures/stop_signals.h"

void BoardProgress::betweenBlocks() {
    stopIfSignalled();
}

void BoardProgress::firmwareChecked(bool same) {
    std::fprintf(console(), same ? "Firmware download OK\n" : "Firmware verify failed\n");
}

void BoardProgress::eepromWriteStarted() {
    std::fprintf(console(), "Programming\n");
    count = 0;
    quarters_shown = 0;
}

void BoardProgress::eepromBlockWritten() {
    count++;
    const uint32_t quarters = total == 0 ? 4 : count * 4 / total;
    if (quarters > quarters_shown) {
        quarters_shown = quarters;
        std::fprintf(console(), "Programming %u%% (%u of %u blocks)\n", quarters * 25, count, total);
    }
}

void BoardProgress::eepromWriteFinished() {}
