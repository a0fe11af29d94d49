#pragma once

#include <cstdint>

#include "fx2/progress_sink.h"
#include "procedures/run_context.h"

// The progress of one board among several on its console: the firmware line, and instead of a
// row of dots a line at each quarter of the blocks written. The run's stop check ends it between blocks.
class BoardProgress : public ProgressSink {
public:
    explicit BoardProgress(RunContext& run) : run(run) {}

    void betweenBlocks() override;
    void firmwareChecked(bool same) override;
    void eepromWriteStarted(uint32_t blocks) override;
    void eepromBlockWritten() override;
    void eepromWriteFinished() override;

private:
    RunContext& run;
    uint32_t total = 0;
    uint32_t count = 0;
    uint32_t quarters_shown = 0;
};
