#include "service/board_console.h"

namespace {

// One for every board's console: they all write to the same one.
std::mutex shared_console;

}  // namespace

BoardConsole::BoardConsole(Console& shared, std::string prefix) : shared(shared), prefix(std::move(prefix)) {}

BoardConsole::~BoardConsole() {
    if (!pending.empty()) {
        writeLine(pending);
    }
}

void BoardConsole::write(std::string_view text) {
    pending.append(text);
    size_t start = 0;
    for (size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1) {
        writeLine(std::string_view(pending).substr(start, end - start));
    }
    pending.erase(0, start);
}

void BoardConsole::writeError(std::string_view text) {
    const std::lock_guard<std::mutex> lock(shared_console);
    shared.writeError(text);
}

std::optional<int> BoardConsole::flush() {
    const std::lock_guard<std::mutex> lock(shared_console);
    return shared.flush();
}

void BoardConsole::writeOutcome(std::string_view text) {
    if (!pending.empty()) {
        writeLine(pending);
        pending.clear();
    }
    while (!text.empty()) {
        const size_t end = text.find('\n');
        writeOutcomeLine(text.substr(0, end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
}

void BoardConsole::line(const std::string& text) {
    writeOutcome(text + "\n");
}

void BoardConsole::writeOutcomeLine(std::string_view text) {
    std::string whole = prefix;
    whole.append(text);
    whole += '\n';
    const std::lock_guard<std::mutex> lock(shared_console);
    shared.writeOutcome(whole);
}

void BoardConsole::writeLine(std::string_view text) {
    std::string whole = prefix;
    whole.append(text);
    whole += '\n';
    const std::lock_guard<std::mutex> lock(shared_console);
    shared.write(whole);
    shared.flush();
}
