#include "board/transfer_log.h"

#include <stdexcept>

namespace fx2sim {

namespace {

const char* resultName(TransferResult result) {
    switch (result) {
        case TransferResult::Ok:
            return "OK";
        case TransferResult::Stall:
            return "STALL";
        case TransferResult::Timeout:
            return "TIMEOUT";
        case TransferResult::Short:
            return "SHORT";
        case TransferResult::Unplugged:
            return "UNPLUGGED";
    }
    return "?";
}

}  // namespace

std::string formatTransferLine(int board_number, const SetupPacket& setup, const TransferOutcome& outcome) {
    char fields[64];
    std::snprintf(fields, sizeof fields, "%d %02X %02X %04X %04X %04X %s", board_number, setup.request_type,
                  setup.request, setup.value, setup.index, setup.length, resultName(outcome.result));
    std::string line = formatSimTime(outcome.completed_at) + ' ' + fields;
    if (!outcome.data.empty()) {
        line += ' ';
        for (std::uint8_t byte : outcome.data) {
            char hex[3];
            std::snprintf(hex, sizeof hex, "%02X", byte);
            line += hex;
        }
    }
    return line;
}

std::string formatSetConfigurationLine(SimTime time, int board_number, int configuration) {
    return formatSimTime(time) + ' ' + std::to_string(board_number) + " SETCONFIG " +
           std::to_string(configuration);
}

TransferLog::TransferLog(const std::optional<std::filesystem::path>& file) {
    if (!file) return;
    file_ = std::fopen(file->string().c_str(), "a");
    if (file_ == nullptr) throw std::runtime_error("cannot open log file '" + file->string() + "'");
}

TransferLog::~TransferLog() {
    if (file_ != nullptr) std::fclose(file_);
}

void TransferLog::append(const std::string& line) {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) return;
    std::fputs(line.c_str(), file_);
    std::fputc('\n', file_);
    std::fflush(file_);
}

}  // namespace fx2sim
