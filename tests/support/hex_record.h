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

// The text with each LF replaced by `line_end` (CR alone, as older Mac tools end lines, or CR LF).
inline std::string withLineEnds(const std::string& text, const std::string& line_end) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') {
            out += line_end;
        } else {
            out += c;
        }
    }
    return out;
}

inline std::vector<uint8_t> filledBytes(size_t count, uint8_t value) {
    return std::vector<uint8_t>(count, value);
}

}  // namespace test_support
