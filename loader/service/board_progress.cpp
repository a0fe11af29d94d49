#include "service/board_progress.h"

void BoardProgress::betweenBlocks() {
    run.stopIfAsked();
}

void BoardProgress::firmwareChecked(bool same) {
    run.console().write(same ? "Firmware download OK\n" : "Firmware verify failed\n");
}

void BoardProgress::eepromWriteStarted(uint32_t blocks) {
    total = blocks;
    run.console().write("Programming\n");
    count = 0;
    quarters_shown = 0;
}

void BoardProgress::eepromBlockWritten() {
    count++;
    const uint32_t quarters = total == 0 ? 4 : count * 4 / total;
    if (quarters > quarters_shown) {
        quarters_shown = quarters;
        run.console().print("Programming %u%% (%u of %u blocks)\n", quarters * 25, count, total);
    }
}

void BoardProgress::eepromWriteFinished() {}
