#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "platform/text/printf_like.h"

// Where vantrel's text goes: standard output and standard error for a run on one board, each
// board's own lines for several. Every procedure writes to the console it is given, so that a
// test can give one of its own and a platform its own kind of stream.
class Console {
public:
    virtual ~Console() = default;

    // Text for the user as it comes: whole lines, several, or the start of one.
    virtual void write(std::string_view text) = 0;
    // Text that goes to standard error: the usage text, "EEPROM Verify failed", and the error
    // line once the output has failed.
    virtual void writeError(std::string_view text) = 0;
    // Sends on what was written. None when all of it reached its reader; otherwise the system's
    // error number, 0 when the failure came earlier and left none.
    virtual std::optional<int> flush() = 0;

    // Text that must reach the user, what a run or a board has left above all: written as any
    // other while the output takes text; once it has failed, on standard error instead.
    virtual void writeOutcome(std::string_view text);
    // Waits until what was written has reached its reader, or until `stopped` says to give up:
    // then the output counts as failed, and the outcomes that had not reached it go to standard
    // error. A console that never keeps text back has nothing to wait for.
    virtual void deliver(const std::function<bool()>& stopped) { static_cast<void>(stopped); }

    // write() of printf-style text.
    void print(const char* format, ...) PRINTF_LIKE(2, 3);
};
