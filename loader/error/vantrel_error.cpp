#include "error/vantrel_error.h"

#include <cstdarg>
#include <cstdio>

VantrelError::VantrelError(const char* format, ...) {
    char buffer[100];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    reason = buffer;
}

VantrelError::~VantrelError() = default;

const char* VantrelError::what() const noexcept {
    return reason.c_str();
}
