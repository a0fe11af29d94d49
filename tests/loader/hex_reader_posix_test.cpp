// The Intel HEX reader where POSIX systems differ: a folder opens for reading there.
#include <gtest/gtest.h>

#include <string>

#include "image/hex_image.h"
#include "temp_dir.h"
#include "thrown_message.h"

namespace {

TEST(HexReaderFile, ReadErrorIsReported) {
    test_support::TempDir dir;
    HexImage image(0x4000, 0xFF);
    // A directory opens for reading but every read of it fails.
    const std::string path = dir.path().string();
    EXPECT_EQ(thrownMessage([&] { image.loadHexFile(path.c_str(), RunFolder::workingDirectory()); }),
              "Failed to read hex file '" + path + "'");
}

}  // namespace
