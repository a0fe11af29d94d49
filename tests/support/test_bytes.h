#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

using Bytes = std::vector<uint8_t>;

// Distinct contents that change from block to block and never hold 0xFF, the fill byte of
// every image, so that a shifted, cut, repeated or unwritten stretch shows.
Bytes pattern(size_t size, unsigned seed);
// The same bytes as a string, for files.
std::string patternText(size_t size, unsigned seed);

// Two upper-case hex digits per byte, nothing between them.
std::string hexDigits(const Bytes& bytes);

}  // namespace test_support
