#include "procedures/stop_signals.h"

#include <gtest/gtest.h>

#include <vector>

#include "fx2/fx2_protocol.h"
#include "procedures/console_progress.h"
#include "recording_pipe.h"
#include "text_console.h"
#include "thrown_message.h"

namespace {

sighandler_t currentHandler(int signal) {
    struct sigaction handling {};
    sigaction(signal, nullptr, &handling);
    return handling.sa_handler;
}

// The three signals at their default handling for the life of the object, whatever the test
// runner was started with.
class DefaultHandling {
public:
    DefaultHandling() {
        for (int i = 0; i < 3; i++) {
            earlier[i] = signal(SIGNALS[i], SIG_DFL);
        }
    }
    ~DefaultHandling() {
        for (int i = 0; i < 3; i++) {
            signal(SIGNALS[i], earlier[i]);
        }
    }
    DefaultHandling(const DefaultHandling&) = delete;
    DefaultHandling& operator=(const DefaultHandling&) = delete;

    static constexpr int SIGNALS[3] = {SIGINT, SIGTERM, SIGHUP};

private:
    sighandler_t earlier[3];
};

TEST(StopSignals, EachSignalStopsTheRunAtTheNextLookWithWhatItLeavesBehind) {
    const DefaultHandling default_handling;
    const struct {
        int signal;
        const char* outcome;  // null: the one every run starts with
        const char* message;
    } cases[] = {
        {SIGINT, nullptr, "Stopped by SIGINT; EEPROM unchanged"},
        {SIGTERM, "EEPROM partly written", "Stopped by SIGTERM; EEPROM partly written"},
        {SIGHUP, nullptr, "Stopped by SIGHUP; EEPROM unchanged"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const StopSignals stop_signals;
        TextConsole console;
        RunContext run(console, stop_signals, RunFolder::workingDirectory());
        if (c.outcome != nullptr) {
            run.setStopOutcome(c.outcome);
        }
        EXPECT_EQ(thrownMessage([&] { run.stopIfAsked(); }), "");
        raise(c.signal);
        EXPECT_EQ(thrownMessage([&] { run.stopIfAsked(); }), c.message);
    }
    for (int signal : DefaultHandling::SIGNALS) {
        EXPECT_EQ(currentHandler(signal), SIG_DFL) << "default handling again for " << signal;
    }
}

// As under nohup: a signal that the run was started with ignored is never caught.
TEST(StopSignals, AnIgnoredSignalStaysIgnored) {
    const DefaultHandling default_handling;
    signal(SIGHUP, SIG_IGN);
    {
        const StopSignals stop_signals;
        EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);
        TextConsole console;
        RunContext run(console, stop_signals, RunFolder::workingDirectory());
        raise(SIGHUP);
        EXPECT_EQ(thrownMessage([&] { run.stopIfAsked(); }), "");
    }
    EXPECT_EQ(currentHandler(SIGHUP), SIG_IGN);
}

// The block in flight when the signal comes always finishes; the walk stops before the next
// one, and a signal during the last block stops nothing.
TEST(StopSignals, ABlockWalkStopsOnlyBetweenBlocks) {
    const struct {
        unsigned signalled_block;
        std::vector<unsigned> blocks_done;
        const char* message;
    } cases[] = {
        {0, {0}, "Stopped by SIGINT; EEPROM unchanged"},
        {2, {0, 1, 2}, "Stopped by SIGINT; EEPROM unchanged"},
        {3, {0, 1, 2, 3}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signalled_block);
        const DefaultHandling default_handling;
        const StopSignals stop_signals;
        RecordingPipe pipe;
        pipe.before_transfer = [&](size_t number) {
            if (number == c.signalled_block) raise(SIGINT);
        };
        TextConsole console;
        RunContext run(console, stop_signals, RunFolder::workingDirectory());
        ConsoleProgress progress(run);
        std::vector<uint8_t> eeprom(4 * 64);
        const std::string message =
            thrownMessage([&] { uploadEepromFromTarget(pipe, eeprom, EepromRequest_Large, progress); });
        std::vector<unsigned> blocks_done;
        for (const auto& transfer : pipe.transfers) blocks_done.push_back(transfer.value / 64);
        EXPECT_EQ(message, c.message);
        EXPECT_EQ(blocks_done, c.blocks_done);
    }
}

}  // namespace
