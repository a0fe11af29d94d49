#include "procedures/board_console.h"

#include <mutex>

namespace {

thread_local FILE* thread_console = nullptr;
std::mutex stdout_lines;

}  // namespace

FILE* console() {
    return thread_console != nullptr ? thread_console : stdout;
}

BoardConsole::BoardConsole(std::string prefix) : prefix(std::move(prefix)), earlier(thread_console) {
    stream = fopencookie(this, "w", {nullptr, &BoardConsole::write, nullptr, nullptr});
    // Unbuffered: each write reaches the cookie, which keeps the line until its end.
    setvbuf(stream, nullptr, _IONBF, 0);
    thread_console = stream;
}

BoardConsole::~BoardConsole() {
    thread_console = earlier;
    fclose(stream);
    if (!pending.empty()) {
        writeLine(pending);
    }
}

void BoardConsole::line(const std::string& text) {
    if (!pending.empty()) {
        writeLine(pending);
        pending.clear();
    }
    writeLine(text);
}

void BoardConsole::writeLine(const std::string& text) {
    const std::string whole = prefix + text + "\n";
    const std::lock_guard<std::mutex> lock(stdout_lines);
    fwrite(whole.data(), 1, whole.size(), stdout);
    fflush(stdout);
}

ssize_t BoardConsole::write(void* cookie, const char* data, size_t size) {
    auto* board = static_cast<BoardConsole*>(cookie);
    board->pending.append(data, size);
    size_t start = 0;
    for (size_t end; (end = board->pending.find('\n', start)) != std::string::npos; start = end + 1) {
        board->writeLine(board->pending.substr(start, end - start));
    }
    board->pending.erase(0, start);
    return static_cast<ssize_t>(size);
}
