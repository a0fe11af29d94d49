#include "console/standard_console.h"

#include <cerrno>
#include <cstdio>

#include "platform/files/file_system.h"

namespace {

constexpr int STANDARD_OUTPUT = 1;

// Far more than a bench of boards shows before its reader gets to it (a 24LC128's dump is
// 57 KB), far less than would matter to the memory of a run that goes on for hours.
constexpr size_t MAX_KEPT_BACK = 16 * 1024 * 1024;

// How often a wait for the reader looks at the stop flag.
constexpr int WAIT_STEP_MS = 20;

}  // namespace

void StandardConsole::write(std::string_view text) {
    if (failure) {
        return;
    }
    kept.append(text);
    written += text.size();
    send();
    if (!failure && kept.size() > MAX_KEPT_BACK) {
        lose(0);
    }
}

void StandardConsole::writeError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

std::optional<int> StandardConsole::flush() {
    send();
    return failure;
}

void StandardConsole::writeOutcome(std::string_view text) {
    if (failure) {
        writeError(text);
        return;
    }
    outcomes.push_back({written + text.size(), std::string(text)});
    write(text);
}

void StandardConsole::deliver(const std::function<bool()>& stopped) {
    send();
    while (!failure && !kept.empty()) {
        if (stopped()) {
            lose(0);
            return;
        }
        platform::waitUntilWritable(STANDARD_OUTPUT, WAIT_STEP_MS);
        send();
    }
}

void StandardConsole::send() {
    while (!failure && !kept.empty()) {
        const long taken = platform::writeWithoutWaiting(STANDARD_OUTPUT, kept.data(), kept.size());
        if (taken < 0 && errno == EAGAIN) {
            return;
        }
        if (taken < 0) {
            lose(errno);
            return;
        }
        if (taken == 0) {
            return;
        }
        kept.erase(0, static_cast<size_t>(taken));
        sent += static_cast<std::uint64_t>(taken);
        while (!outcomes.empty() && outcomes.front().end <= sent) {
            outcomes.pop_front();
        }
    }
}

void StandardConsole::lose(int error) {
    failure = error;
    kept.clear();
    for (const Outcome& outcome : outcomes) {
        writeError(outcome.text);
    }
    outcomes.clear();
}
