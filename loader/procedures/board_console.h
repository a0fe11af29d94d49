#pragma once

#include <cstdio>
#include <string>

// Where the procedures write their console text: standard output, or, on a thread that serves
// one of several boards at once, a BoardConsole.
FILE* console();

// While it exists, console() on this thread writes whole lines to standard output, each
// prefixed with `prefix` and written at once, so that boards served at the same time never mix
// within a line. A last line left without its end gets one when it ends.
class BoardConsole {
public:
    explicit BoardConsole(std::string prefix);
    ~BoardConsole();
    BoardConsole(const BoardConsole&) = delete;
    BoardConsole& operator=(const BoardConsole&) = delete;

    // A line of this board's, written at once after any text still waiting for its line end;
    // text is one line without its end.
    void line(const std::string& text);

private:
    std::string prefix;
    std::string pending;
    FILE* stream;
    FILE* earlier;

    void writeLine(const std::string& text);
    static ssize_t write(void* cookie, const char* data, size_t size);
};
