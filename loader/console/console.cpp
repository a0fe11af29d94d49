#include "console/console.h"

#include <cstdarg>
#include <cstdio>
#include <string>

void Console::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measuring;
    va_copy(measuring, args);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    if (length > 0) {
        std::string text(static_cast<size_t>(length), '\0');
        std::vsnprintf(text.data(), text.size() + 1, format, args);
        write(text);
    }
    va_end(args);
}

void Console::writeOutcome(std::string_view text) {
    if (flush()) {
        writeError(text);
        return;
    }
    write(text);
    if (flush()) {
        writeError(text);
    }
}
