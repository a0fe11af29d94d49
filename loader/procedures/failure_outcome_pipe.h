#pragma once

#include <string>

#include "fx2/control_pipe.h"

// A control pipe onto another that adds to the error of a failed transfer, as a line of
// advice after any it has, what the failure leaves behind: while the EEPROM is written or read back, the user
// must learn that it has changed and which file holds its old contents.
class FailureOutcomePipe : public ControlPipe {
public:
    FailureOutcomePipe(ControlPipe& pipe, std::string outcome) : pipe_(pipe), outcome_(std::move(outcome)) {}

    void controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                         std::span<uint8_t> data) override;
    void settle(std::chrono::milliseconds duration) override { pipe_.settle(duration); }

private:
    ControlPipe& pipe_;
    std::string outcome_;
};
