#include "error/vantrel_error.h"

#include <cstdarg>
#include <cstdio>

namespace {

std::string formatted(const char* format, va_list args) {
    char buffer[100];
    vsnprintf(buffer, sizeof buffer, format, args);
    return buffer;
}

}  // namespace

VantrelError::VantrelError(const char* format, ...) : kind_(ErrorKind::Other) {
    va_list args;
    va_start(args, format);
    reason = formatted(format, args);
    va_end(args);
}

VantrelError::VantrelError(ErrorKind kind, const char* format, ...) : kind_(kind) {
    va_list args;
    va_start(args, format);
    reason = formatted(format, args);
    va_end(args);
}

VantrelError::~VantrelError() = default;

const char* VantrelError::what() const noexcept {
    return reason.c_str();
}

ErrorKind errorKind(const std::exception& error) {
    const auto* own = dynamic_cast<const VantrelError*>(&error);
    return own != nullptr ? own->kind() : ErrorKind::Other;
}
