#pragma once

#include <cstdint>
#include <vector>

#include "board/board.h"

// Vendor requests straight onto a simulated board, as the chip and board tests send them.
namespace test_support {

inline constexpr uint8_t VENDOR_OUT = 0x40;
inline constexpr uint8_t VENDOR_IN = 0xC0;

fx2sim::TransferOutcome out(fx2sim::Board& board, uint8_t request, uint16_t value,
                            const std::vector<uint8_t>& data);
fx2sim::TransferOutcome in(fx2sim::Board& board, uint8_t request, uint16_t value, uint16_t length,
                           uint8_t request_type = VENDOR_IN);

// As the loader does it: hold the CPU, write RAM in 64-byte blocks from 0, release. A failed
// step fails the test (check with ASSERT_NO_FATAL_FAILURE where the rest depends on it).
void load(fx2sim::Board& board, const std::vector<uint8_t>& image);

}  // namespace test_support
