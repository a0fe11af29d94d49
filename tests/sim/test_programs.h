#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace fx2sim {

// A test program's image (programs/*.asm) up to its last byte that is not 0xFF padding, inside
// the FX2's 16 KiB.
inline std::vector<std::uint8_t> program(const std::string& name) {
    const std::string text = test_support::readFile(std::string(PROGRAM_DIR) + "/" + name + ".bin");
    std::vector<std::uint8_t> image(
        text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(text.size(), 0x4000)));
    while (!image.empty() && image.back() == 0xFF) image.pop_back();
    return image;
}

}  // namespace fx2sim
