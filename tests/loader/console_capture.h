#pragma once

#include <gtest/gtest.h>

#include <string>

// What a piece of code wrote to standard output and standard error.
struct ConsoleText {
    std::string out;
    std::string err;
};

// Runs `action` with both streams redirected. `action` must not throw: a throw would leave
// the streams captured for the rest of the test program.
template <typename Action>
ConsoleText captureConsole(Action action) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    action();
    ConsoleText text;
    text.out = testing::internal::GetCapturedStdout();
    text.err = testing::internal::GetCapturedStderr();
    return text;
}
