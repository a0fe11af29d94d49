#include "sim_board_pipe.h"

#include <libusb.h>

#include <cstdio>

#include "board/transfer_log.h"
#include "usb/usb_errors.h"

namespace {

const char* resultName(fx2sim::TransferResult result) {
    switch (result) {
        case fx2sim::TransferResult::Ok:
            return "OK";
        case fx2sim::TransferResult::Stall:
            return "STALL";
        case fx2sim::TransferResult::Timeout:
            return "TIMEOUT";
        case fx2sim::TransferResult::Unplugged:
            return "UNPLUGGED";
        default:
            return "SHORT";
    }
}

}  // namespace

SimBoardPipe::SimBoardPipe(const fx2sim::BoardConfig& config)
    : board_(std::make_unique<fx2sim::Board>(config,
                                             fx2sim::BoardServices{1, nullptr, [](const std::string&) {}})) {}

void SimBoardPipe::controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                                   std::span<uint8_t> data) {
    if (before_transfer) before_transfer(static_cast<unsigned>(log_.size() + 1));
    const fx2sim::SetupPacket setup{request_type, request, value, index, static_cast<uint16_t>(data.size())};
    const bool to_host = setup.isDeviceToHost();
    const fx2sim::TransferOutcome outcome =
        board_->controlTransfer(setup, to_host ? std::span<const uint8_t>() : std::span<const uint8_t>(data));

    char line[64];
    std::snprintf(line, sizeof line, "%02X %02X %04X %04X %04X %s", request_type, request, value, index,
                  static_cast<unsigned>(data.size()), resultName(outcome.result));
    log_.emplace_back(line);
    const std::string logged = fx2sim::formatTransferLine(1, setup, outcome);
    transfer_log_.push_back(logged.substr(logged.find(' ') + 1));
    if (after_transfer) after_transfer(transfer_log_.back());

    // The errors of the libusb device, for the same outcomes.
    switch (outcome.result) {
        case fx2sim::TransferResult::Stall:
            throw controlTransferFailed(LIBUSB_ERROR_PIPE);
        case fx2sim::TransferResult::Timeout:
            throw controlTransferFailed(LIBUSB_ERROR_TIMEOUT);
        case fx2sim::TransferResult::Unplugged:
            throw controlTransferFailed(LIBUSB_ERROR_NO_DEVICE);
        default:
            break;
    }
    if (to_host) std::copy(outcome.data.begin(), outcome.data.end(), data.begin());
    if (outcome.data.size() != data.size()) {
        throw shortControlTransfer(static_cast<int>(outcome.data.size()));
    }
}
