#include "board_requests.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace test_support {

fx2sim::TransferOutcome out(fx2sim::Board& board, uint8_t request, uint16_t value,
                            const std::vector<uint8_t>& data) {
    return board.controlTransfer({VENDOR_OUT, request, value, 0, static_cast<uint16_t>(data.size())}, data);
}

fx2sim::TransferOutcome in(fx2sim::Board& board, uint8_t request, uint16_t value, uint16_t length,
                           uint8_t request_type) {
    return board.controlTransfer({request_type, request, value, 0, length}, {});
}

void load(fx2sim::Board& board, const std::vector<uint8_t>& image) {
    ASSERT_EQ(out(board, 0xA0, 0xE600, {0x01}).result, fx2sim::TransferResult::Ok);
    for (size_t at = 0; at < image.size(); at += 64) {
        const std::vector<uint8_t> block(
            image.begin() + static_cast<std::ptrdiff_t>(at),
            image.begin() + static_cast<std::ptrdiff_t>(std::min(at + 64, image.size())));
        ASSERT_EQ(out(board, 0xA0, static_cast<uint16_t>(at), block).result, fx2sim::TransferResult::Ok);
    }
    ASSERT_EQ(out(board, 0xA0, 0xE600, {0x00}).result, fx2sim::TransferResult::Ok);
}

}  // namespace test_support
