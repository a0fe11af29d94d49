#include "host/plug_control.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

namespace fx2sim {

namespace {

void report(const std::string& text) {
    std::fprintf(stderr, "fx2sim: control: %s\n", text.c_str());
}

std::string_view trimmed(std::string_view text) {
    const auto first = text.find_first_not_of(" \t\r");
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

PlugControl::PlugControl(Testbed& testbed, std::vector<Arrival> arrivals,
                         std::optional<std::filesystem::path> fifo)
    : testbed_(testbed), arrivals_(std::move(arrivals)) {
    std::stable_sort(arrivals_.begin(), arrivals_.end(),
                     [](const Arrival& a, const Arrival& b) { return a.after < b.after; });
    if (fifo) {
        if (mkfifo(fifo->c_str(), 0600) != 0) {
            throw std::runtime_error("cannot create the control FIFO '" + fifo->string() +
                                     "': " + std::strerror(errno));
        }
        fifo_path_ = std::move(fifo);
        fifo_ = open(fifo_path_->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fifo_ >= 0) fifo_writer_ = open(fifo_path_->c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    }
    stop_ = eventfd(0, EFD_CLOEXEC);
    if ((fifo_path_ && fifo_writer_ < 0) || stop_ < 0) {
        const std::string reason = std::strerror(errno);
        release();
        throw std::runtime_error("cannot listen on the control FIFO: " + reason);
    }
    if (!arrivals_.empty() || fifo_path_) thread_ = std::thread([this] { run(); });
}

PlugControl::~PlugControl() {
    if (thread_.joinable()) {
        const std::uint64_t one = 1;
        if (write(stop_, &one, sizeof one) < 0) std::perror("fx2sim: cannot stop the control thread");
        thread_.join();
    }
    release();
}

void PlugControl::release() {
    for (int fd : {fifo_, fifo_writer_, stop_}) {
        if (fd >= 0) close(fd);
    }
    if (fifo_path_) unlink(fifo_path_->c_str());
}

void PlugControl::run() {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point start = Clock::now();
    std::size_t next_arrival = 0;
    while (true) {
        int timeout_ms = -1;
        if (next_arrival < arrivals_.size()) {
            const auto left = start + arrivals_[next_arrival].after - Clock::now();
            timeout_ms = static_cast<int>(
                std::max<std::int64_t>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
        }
        pollfd watched[2] = {{stop_, POLLIN, 0}, {fifo_, POLLIN, 0}};
        if (poll(watched, 2, timeout_ms) < 0 && errno != EINTR) {
            report(std::string("cannot wait for commands: ") + std::strerror(errno));
            return;
        }
        if (watched[0].revents != 0) {
            // Lines written before the command ended are still obeyed, so that their reports
            // are not lost.
            if (fifo_ >= 0) readCommands();
            return;
        }
        for (; next_arrival < arrivals_.size() && Clock::now() >= start + arrivals_[next_arrival].after;
             ++next_arrival) {
            try {
                // A board already plugged in by a command stays as it is.
                testbed_.plugIn(arrivals_[next_arrival].board);
            } catch (const std::exception& failure) {
                report(failure.what());
            }
        }
        if (watched[1].revents != 0) readCommands();
    }
}

void PlugControl::readCommands() {
    char buffer[512];
    ssize_t count;
    while ((count = read(fifo_, buffer, sizeof buffer)) > 0) {
        partial_line_.append(buffer, static_cast<std::size_t>(count));
        std::size_t end;
        while ((end = partial_line_.find('\n')) != std::string::npos) {
            obey(std::string_view(partial_line_).substr(0, end));
            partial_line_.erase(0, end + 1);
        }
    }
}

void PlugControl::obey(std::string_view line) {
    line = trimmed(line);
    if (line.empty()) return;
    const auto space = line.find(' ');
    const std::string_view verb = line.substr(0, space);
    const std::string_view argument =
        space == std::string_view::npos ? std::string_view() : trimmed(line.substr(space));
    int number = 0;
    const auto [end, ec] = std::from_chars(argument.data(), argument.data() + argument.size(), number);
    if ((verb != "add" && verb != "remove") || argument.empty() || ec != std::errc{} ||
        end != argument.data() + argument.size()) {
        report("cannot read '" + std::string(line) + "': want 'add N' or 'remove N'");
        return;
    }
    if (number < 1 || number > testbed_.boardCount()) {
        report("there is no board " + std::string(argument));
        return;
    }
    try {
        if (verb == "add" && !testbed_.plugIn(number)) {
            report("board " + std::to_string(number) + " is plugged in already");
        } else if (verb == "remove" && !testbed_.pullOut(number)) {
            report("board " + std::to_string(number) + " is not plugged in");
        }
    } catch (const std::exception& failure) {
        report(failure.what());
    }
}

}  // namespace fx2sim
