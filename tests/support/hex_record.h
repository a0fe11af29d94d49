#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace test_support {

// One Intel HEX record with a correct checksum, without its line end.
inline std::string hexRecord(uint8_t type, uint16_t address, const std::vector<uint8_t>& bytes) {
    char field[8];
    std::string text = ":";
    unsigned sum = 0;
    auto put = [&](unsigned value) {
        snprintf(field, sizeof field, "%02X", value & 0xFF);
        text += field;
        sum += value;
    };
    put(static_cast<unsigned>(bytes.size()));
    put(address >> 8);
    put(address & 0xFF);
    put(type);
    for (uint8_t b : bytes) {
        put(b);
    }
    put(-sum);
    return text;
}

inline std::vector<uint8_t> filledBytes(size_t count, uint8_t value) {
    return std::vector<uint8_t>(count, value);
}

}  // namespace test_support
