// The running program on POSIX systems.

#include <filesystem>
#include <system_error>

#include "platform/program/program.h"

namespace platform {

std::vector<std::string> commandLineWords(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}

std::string ownProgramPath() {
    std::error_code ec;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : program.string();
}

// The C library's streams write bytes as they are.
void useBinaryStandardOutput() {}

std::tm localTime(std::time_t time) {
    std::tm local{};
    localtime_r(&time, &local);
    return local;
}

}  // namespace platform
