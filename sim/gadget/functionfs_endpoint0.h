#pragma once

#include <atomic>
#include <filesystem>
#include <functional>

#include "board/board.h"
#include "board/transfer_log.h"

namespace fx2sim {

// Endpoint 0 of a FunctionFS function, served from an emulated board: it writes the function's
// descriptors (one vendor-specific interface without endpoints, at full and high speed) with
// the flags that hand it every request the composite layer does not answer itself, which are
// all the vendor requests, before the host configures the device too; then it answers each
// setup packet as the board does.
//
// What the kernel's gadget layer decides cannot be changed from here: it answers the standard
// requests, and it completes an OUT transfer once its data stage is taken. So a request whose
// board stalls or ignores it after taking the data stage (the firmware's own answer) reaches
// the host as completed; a failure injected into such a transfer is known before and refuses
// the data stage as the board would.
class FunctionFsEndpoint0 {
public:
    // Opens ep0 in `functionfs_dir` and writes the descriptors. Throws std::runtime_error.
    FunctionFsEndpoint0(const std::filesystem::path& functionfs_dir, Board& board, int board_number,
                        TransferLog& log, std::function<void()> pull_out);
    ~FunctionFsEndpoint0();
    FunctionFsEndpoint0(const FunctionFsEndpoint0&) = delete;
    FunctionFsEndpoint0& operator=(const FunctionFsEndpoint0&) = delete;

    // Serves events until `stop` is set (a signal that interrupts the wait). Throws
    // std::runtime_error when ep0 fails.
    void serve(const std::atomic<bool>& stop);

private:
    void answer(const SetupPacket& setup);
    // Ends a request left unanswered once every host has given up on it.
    void dropUnanswered(bool device_to_host);

    int ep0_ = -1;
    Board& board_;
    const int board_number_;
    TransferLog& log_;
    // The injected unplug: pulls the board out, with its request unanswered.
    std::function<void()> pull_out_;
    bool bound_before_ = false;
};

}  // namespace fx2sim
