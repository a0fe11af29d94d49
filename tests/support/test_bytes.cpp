#include "test_bytes.h"

#include <cstdio>

namespace test_support {

Bytes pattern(size_t size, unsigned seed) {
    Bytes bytes(size);
    for (size_t i = 0; i < size; i++) {
        bytes[i] = static_cast<uint8_t>((i * 7 + i / 256 + seed) % 0xFF);
    }
    return bytes;
}

std::string patternText(size_t size, unsigned seed) {
    const Bytes bytes = pattern(size, seed);
    return std::string(bytes.begin(), bytes.end());
}

std::string hexDigits(const Bytes& bytes) {
    std::string text;
    char digits[3];
    for (const uint8_t b : bytes) {
        std::snprintf(digits, sizeof digits, "%02X", b);
        text += digits;
    }
    return text;
}

}  // namespace test_support
