#pragma once

#include <string>

#include "console/console.h"
#include "procedures/stop_check.h"

// A console that keeps what vantrel writes to it, in place of standard output and standard error.
class TextConsole : public Console {
public:
    std::string out;
    std::string err;

    void write(std::string_view text) override { out.append(text); }
    void writeError(std::string_view text) override { err.append(text); }
    std::optional<int> flush() override { return std::nullopt; }
};

// A stop check that never asks a run to stop.
class NeverStop : public StopCheck {
public:
    const char* stopRequest() const override { return nullptr; }
};
