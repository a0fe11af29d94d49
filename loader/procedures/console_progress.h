#pragma once

#include <cstdint>

#include "fx2/progress_sink.h"
#include "procedures/run_context.h"

// The progress of a run on its console: the firmware line, "Programming" and a dot per EEPROM
// block written. The run's stop check ends it between two blocks.
class ConsoleProgress : public ProgressSink {
public:
    explicit ConsoleProgress(RunContext& run) : run(run) {}

    void betweenBlocks() override;
    void firmwareChecked(bool same) override;
    void eepromWriteStarted(uint32_t blocks) override;
    void eepromBlockWritten() override;
    void eepromWriteFinished() override;

private:
    RunContext& run;
    uint32_t count = 0;
};
