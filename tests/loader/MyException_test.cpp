#include "MyException.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MyException, FormatsLikePrintf) {
    const MyException e("Failed to open hex file for reading '%s' (%d)", "a.hex", -3);
    EXPECT_STREQ(e.what(), "Failed to open hex file for reading 'a.hex' (-3)");
}

TEST(MyException, KeepsPlainMessageUnchanged) {
    EXPECT_STREQ(MyException("No devices found").what(), "No devices found");
}

TEST(MyException, CutsMessageAfter99Characters) {
    const std::string long_text(150, 'x');
    const MyException e("%s", long_text.c_str());
    EXPECT_EQ(std::string(e.what()), long_text.substr(0, 99));

    const std::string exactly_99(99, 'y');
    EXPECT_EQ(std::string(MyException("%s", exactly_99.c_str()).what()), exactly_99);
}

TEST(MyException, IsCaughtThroughStandardBase) {
    try {
        throw MyException("Value %d", 7);
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Value 7");
        return;
    }
    FAIL() << "not caught as std::exception";
}

}  // namespace
