// The character level of Intel HEX text, shared by the default and the extended engine: reading
// hex digits and digit pairs, and writing record lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// Digit values of the hex characters (both cases), -1 for every other byte.
inline constexpr std::array<std::int8_t, 256> kHexDigitValue = [] {
    std::array<std::int8_t, 256> table{};
    table.fill(-1);
    for (int i = 0; i < 10; ++i) {
        table['0' + i] = static_cast<std::int8_t>(i);
    }
    for (int i = 0; i < 6; ++i) {
        table['A' + i] = static_cast<std::int8_t>(10 + i);
        table['a' + i] = static_cast<std::int8_t>(10 + i);
    }
    return table;
}();

// Marks a digit pair that is not two hex digits; it lies above every byte value.
inline constexpr unsigned kBadHexPair = 0x100;

// A digit's value as the high and as the low half of a byte; kBadHexPair for any other character,
// so that or-ing the two halves marks a bad pair without a branch.
inline constexpr std::array<std::uint16_t, 256> kHighNibble = [] {
    std::array<std::uint16_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = kHexDigitValue[c] < 0 ? kBadHexPair : static_cast<std::uint16_t>(kHexDigitValue[c] << 4);
    }
    return table;
}();
inline constexpr std::array<std::uint16_t, 256> kLowNibble = [] {
    std::array<std::uint16_t, 256> table{};
    for (int c = 0; c < 256; ++c) {
        table[c] = kHexDigitValue[c] < 0 ? kBadHexPair : static_cast<std::uint16_t>(kHexDigitValue[c]);
    }
    return table;
}();

// The byte that two characters spell, or a value with kBadHexPair set.
inline unsigned hexPairAt(const char* text) {
    return kHighNibble[static_cast<unsigned char>(text[0])] | kLowNibble[static_cast<unsigned char>(text[1])];
}

// Reads count bytes from the 2 * count hex digits at text into out and adds them to sum; false if
// any of the characters is not a hex digit (out and sum then hold garbage).
bool decodeHexBytes(const char* text, std::size_t count, char* out, unsigned& sum);

// Writes count bytes as 2 * count upper-case hex digits, adds them to sum and returns the
// position after the digits.
char* encodeHexBytes(const char* bytes, std::size_t count, char* out, unsigned& sum);

// The two upper-case hex digits of each byte value.
inline constexpr std::array<std::array<char, 2>, 256> kHexDigitPairs = [] {
    constexpr char digits[] = "0123456789ABCDEF";
    std::array<std::array<char, 2>, 256> table{};
    for (int value = 0; value < 256; ++value) {
        table[value] = {digits[value >> 4], digits[value & 0xF]};
    }
    return table;
}();

// Writes a byte as two upper-case hex digits and returns the position after them.
inline char* putHexByte(char* out, unsigned value) {
    std::memcpy(out, kHexDigitPairs[value & 0xFF].data(), 2);
    return out + 2;
}

// Whether every byte is value: a line of nothing but the fill byte is left out. Most lines differ
// in their first byte, so a plain loop beats a call to a library comparison.
inline bool allBytesAre(std::string_view bytes, char value) {
    for (const char c : bytes) {
        if (c != value) {
            return false;
        }
    }
    return true;
}

// The length of a record line with count data bytes, CR LF included.
constexpr std::size_t recordLineLength(std::size_t count) {
    return 1 + 8 + 2 * count + 2 + 2;
}

// Writes one record line with its checksum and CR LF, and returns the position after it.
char* putRecord(char* out, unsigned type, std::uint16_t address, std::string_view bytes);

// Writes the data record lines of count whole chunks of per_line bytes each, the first at address
// and the others after it, leaving out every chunk whose bytes all equal fill; returns the position
// after them. The usual runs of lines go through one call.
char* putDataRecords(char* out, const char* bytes, std::size_t count, std::size_t per_line,
                     std::uint16_t address, char fill);
