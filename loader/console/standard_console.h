#pragma once

#include <cstdint>
#include <deque>
#include <string>

#include "console/console.h"

// The console of a run: standard output and standard error, the one place where vantrel writes
// to either. Standard output never holds a run up: it takes at once what its reader takes, and
// keeps the rest until the reader is ready, so that a reader that stops reading (a pager at its
// first page, a stuck tee) stops no board; deliver() waits for it at the end, and a stop ends
// that wait. A reader that went away, or text kept back past a limit, is a failed output.
class StandardConsole : public Console {
public:
    void write(std::string_view text) override;
    void writeError(std::string_view text) override;
    std::optional<int> flush() override;
    void writeOutcome(std::string_view text) override;
    void deliver(const std::function<bool()>& stopped) override;

private:
    // Sends what standard output takes now.
    void send();
    // Standard output is lost: what is kept back goes, the outcomes in it to standard error.
    void lose(int error);

    std::string kept;
    // Counted over the whole run: bytes written to the console, and bytes that reached it.
    std::uint64_t written = 0;
    std::uint64_t sent = 0;
    // Outcomes in `kept`, each with the count of written bytes at its end.
    struct Outcome {
        std::uint64_t end;
        std::string text;
    };
    std::deque<Outcome> outcomes;
    std::optional<int> failure;
};
