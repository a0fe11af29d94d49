#include "fx2/instruction_trace.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace fx2sim {

InstructionTrace::InstructionTrace(const std::filesystem::path& file)
    : file_(std::fopen(file.string().c_str(), "w")) {
    if (file_ == nullptr) throw std::runtime_error("cannot create trace file '" + file.string() + "'");
}

InstructionTrace::~InstructionTrace() {
    std::fclose(file_);
}

void InstructionTrace::instruction(int board, SimTime time, std::uint16_t address,
                                   std::span<const std::uint8_t> bytes, const TracedRegisters& registers) {
    char opcode_bytes[12] = "";
    std::size_t used = 0;
    for (std::uint8_t byte : bytes.first(std::min<std::size_t>(bytes.size(), 3))) {
        used += static_cast<std::size_t>(std::snprintf(opcode_bytes + used, sizeof opcode_bytes - used,
                                                       used == 0 ? "%02X" : " %02X", byte));
    }
    std::lock_guard lock(mutex_);
    std::fprintf(file_, "%d %s %04X: %-8s A=%02X PSW=%02X SP=%02X DPTR=%04X\n", board,
                 formatSimTime(time).c_str(), address, opcode_bytes, registers.a, registers.psw, registers.sp,
                 registers.dptr);
}

void InstructionTrace::interrupt(int board, SimTime time, std::uint16_t vector) {
    std::lock_guard lock(mutex_);
    std::fprintf(file_, "%d %s %04X: interrupt\n", board, formatSimTime(time).c_str(), vector);
}

}  // namespace fx2sim
