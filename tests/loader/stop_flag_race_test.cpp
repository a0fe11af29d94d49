// The stop flag under ThreadSanitizer: the signal handler sets it while board threads read it, so
// it must be an atomic that the handler may touch, or the run races with its own signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <thread>

#include "procedures/stop_signals.h"

namespace {

TEST(StopFlag, TheHandlerSetsItWhileBoardThreadsReadItWithoutARace) {
    const StopSignals stop_signals;
    std::thread board([&] {
        while (stop_signals.stopRequest() == nullptr) {
        }
    });
    // The process gets it, as from kill(1): whichever thread the system picks runs the handler.
    kill(getpid(), SIGTERM);
    board.join();
    EXPECT_STREQ(stop_signals.stopRequest(), "SIGTERM");
}

}  // namespace
