#include "procedures/run_context.h"

#include <cstring>
#include <mutex>
#include <utility>

#include "error/vantrel_error.h"
#include "platform/files/stop_check.h"

namespace {

// The run under way on this thread, for the waits of the file layer, which take a plain function.
thread_local RunContext* current_run = nullptr;

void stopCurrentRunIfAsked() {
    if (current_run != nullptr) {
        current_run->stopIfAsked();
    }
}

}  // namespace

RunContext::RunContext(Console& console, const StopCheck& stop, RunFolder folder)
    : console_(console), stop_(stop), folder_(std::move(folder)), earlier_(current_run) {
    static std::once_flag file_waits_ask_the_run;
    std::call_once(file_waits_ask_the_run, [] { platform::setStopCheck(stopCurrentRunIfAsked); });
    current_run = this;
}

RunContext::~RunContext() {
    current_run = earlier_;
}

void RunContext::stopIfAsked() {
    if (const char* request = stop_.stopRequest()) {
        throw VantrelError(ErrorKind::Stopped, "Stopped by %s; %s", request, outcome_.c_str());
    }
    const std::optional<int> lost = console_.flush();
    if (!lost) {
        return;
    }
    VantrelError error(ErrorKind::Stopped, "Standard output lost; %s", outcome_.c_str());
    if (*lost != 0) {
        error.setAdvice(std::string("Reason: ") + std::strerror(*lost) + ".");
    }
    throw error;
}
