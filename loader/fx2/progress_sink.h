#pragma once

#include <cstdint>

// What the FX2 protocol reports while it works. The console shows it; tests record it.
class ProgressSink {
public:
    virtual ~ProgressSink() = default;

    // Between two blocks of any transfer: the one place where a run may be stopped, by throwing.
    virtual void betweenBlocks() = 0;
    // The access firmware read back from RAM as it was written (true) or not.
    virtual void firmwareChecked(bool same) = 0;
    // `blocks`: how many eepromBlockWritten() marks the write will give.
    virtual void eepromWriteStarted(uint32_t blocks) = 0;
    virtual void eepromBlockWritten() = 0;
    virtual void eepromWriteFinished() = 0;
};
