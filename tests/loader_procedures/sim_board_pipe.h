#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "board/board.h"
#include "fx2/control_pipe.h"

// vantrel's control pipe straight onto a simulated board in this process: no USB stack, no
// umockdev, no child process. Failures come out as the libusb device reports them, so that the
// procedures see what they would see on a real board.
class SimBoardPipe : public ControlPipe {
public:
    explicit SimBoardPipe(const fx2sim::BoardConfig& config);

    fx2sim::Board& board() { return *board_; }
    // One line per control transfer: "C0 A9 0040 0000 0040 OK".
    const std::vector<std::string>& log() const { return log_; }
    // One line per control transfer as fx2sim's --log writes it, without the time it opens with:
    // "1 C0 A9 0040 0000 0040 OK <data>".
    const std::vector<std::string>& transferLog() const { return transfer_log_; }
    // Called before each transfer with its number from 1, e.g. to raise a signal.
    std::function<void(unsigned number)> before_transfer;
    // Called with each transfer's line of transferLog() once the board has answered it.
    std::function<void(const std::string& line)> after_transfer;

    void controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                         std::span<uint8_t> data) override;
    // The board keeps its own time: the CPU has run its start-up when the release returns.
    void settle(std::chrono::milliseconds) override {}

private:
    std::unique_ptr<fx2sim::Board> board_;
    std::vector<std::string> log_;
    std::vector<std::string> transfer_log_;
};
