#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "error/vantrel_error.h"
#include "fx2/control_pipe.h"
#include "fx2/progress_sink.h"

// A control pipe that records every transfer and answers reads from `answer`.
class RecordingPipe : public ControlPipe {
public:
    struct Transfer {
        uint8_t request_type;
        uint8_t request;
        uint16_t value;
        uint16_t index;
        std::vector<uint8_t> data;  // as sent, or as answered

        bool operator==(const Transfer&) const = default;
    };

    // Fills the data stage of a transfer to the host; the default leaves it as it was.
    std::function<void(const Transfer& setup, std::span<uint8_t> data)> answer;
    // Called before each transfer with its number from 0, e.g. to raise a signal.
    std::function<void(size_t number)> before_transfer;

    std::vector<Transfer> transfers;
    std::vector<int> settles_ms;

    void controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                         std::span<uint8_t> data) override {
        if (before_transfer) before_transfer(transfers.size());
        Transfer transfer{request_type, request, value, index, {}};
        if ((request_type & 0x80) != 0 && answer) answer(transfer, data);
        record(std::move(transfer), data);
    }

    void record(Transfer transfer, std::span<const uint8_t> data) {
        transfer.data.assign(data.begin(), data.end());
        transfers.push_back(std::move(transfer));
    }

    void settle(std::chrono::milliseconds duration) override {
        settles_ms.push_back(static_cast<int>(duration.count()));
    }
};

// A progress sink that only counts what it is told.
class CountingProgress : public ProgressSink {
public:
    unsigned between_blocks = 0;
    std::vector<bool> firmware_checks;
    unsigned writes_started = 0;
    unsigned blocks_written = 0;
    unsigned writes_finished = 0;

    void betweenBlocks() override { between_blocks++; }
    void firmwareChecked(bool same) override { firmware_checks.push_back(same); }
    void eepromWriteStarted(uint32_t) override { writes_started++; }
    void eepromBlockWritten() override { blocks_written++; }
    void eepromWriteFinished() override { writes_finished++; }
};
