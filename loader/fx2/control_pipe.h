#pragma once

#include <chrono>
#include <cstdint>
#include <span>

// The one seam between the FX2 protocol and whatever carries it: vendor control transfers on
// endpoint 0. The libusb device implements it for a real board; tests implement it over a
// simulated one.
class ControlPipe {
public:
    virtual ~ControlPipe() = default;

    // One control transfer; bit 7 of `request_type` gives the direction and `data` is the data
    // stage (filled for a transfer to the host). Moves exactly data.size() bytes or throws
    // VantrelError.
    virtual void controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                                 std::span<uint8_t> data) = 0;

    // Leaves the device alone for `duration`, as a firmware just started needs.
    virtual void settle(std::chrono::milliseconds duration) = 0;
};
