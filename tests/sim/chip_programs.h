#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "program_image.h"

namespace fx2sim {

// A test program of programs/, assembled at build time into PROGRAM_DIR.
inline std::vector<std::uint8_t> program(const std::string& name) {
    return test_support::programImage(std::string(PROGRAM_DIR) + "/" + name + ".bin");
}

}  // namespace fx2sim
