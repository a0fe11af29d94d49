#pragma once

#include <mutex>
#include <string>

#include "console/console.h"

// The console of one board among several served at the same time: whole lines on the console
// of the run, each prefixed with `prefix` and written at once, so that boards never mix within
// a line. A last line left without its end gets one when it ends. Standard error's text goes on
// unchanged.
class BoardConsole : public Console {
public:
    BoardConsole(Console& shared, std::string prefix);
    ~BoardConsole() override;
    BoardConsole(const BoardConsole&) = delete;
    BoardConsole& operator=(const BoardConsole&) = delete;

    void write(std::string_view text) override;
    void writeError(std::string_view text) override;
    std::optional<int> flush() override;
    // Each of its lines, the last one ended if it is not, as an outcome of the run's console.
    void writeOutcome(std::string_view text) override;

    // An outcome line of this board's (its result, where its old contents are), written at once
    // after any text still waiting for its line end; text is one line without its end.
    void line(const std::string& text);

private:
    Console& shared;
    std::string prefix;
    std::string pending;

    void writeLine(std::string_view text);
    void writeOutcomeLine(std::string_view text);
};
