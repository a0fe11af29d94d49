#include "procedures/failure_outcome_pipe.h"

#include "error/vantrel_error.h"

void FailureOutcomePipe::controlTransfer(uint8_t request_type, uint8_t request, uint16_t value,
                                         uint16_t index, std::span<uint8_t> data) {
    try {
        pipe_.controlTransfer(request_type, request, value, index, data);
    } catch (VantrelError& error) {
        error.addAdvice(outcome_);
        throw;
    }
}
