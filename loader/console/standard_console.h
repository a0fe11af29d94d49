#pragma once

#include "console/console.h"

// The console of a run: standard output, buffered as the C library buffers it, and standard
// error. The one place where vantrel writes to either.
class StandardConsole : public Console {
public:
    void write(std::string_view text) override;
    void writeError(std::string_view text) override;
    std::optional<int> flush() override;
};
