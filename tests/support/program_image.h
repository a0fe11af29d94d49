#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace test_support {

// An assembled test program's binary image (tests/sim/programs/*.asm) up to its last byte that
// is not 0xFF padding, inside the FX2's 16 KiB.
inline std::vector<std::uint8_t> programImage(const std::string& bin_path) {
    const std::string text = readFile(bin_path);
    std::vector<std::uint8_t> image(
        text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(text.size(), 0x4000)));
    while (!image.empty() && image.back() == 0xFF) image.pop_back();
    return image;
}

}  // namespace test_support
