#include "MyException.h"

#include <cstdarg>
#include <cstdio>

MyException::MyException(const char* format, ...) {
    char buffer[100];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    reason = buffer;
}

MyException::~MyException() = default;

const char* MyException::what() const noexcept { return reason.c_str(); }
