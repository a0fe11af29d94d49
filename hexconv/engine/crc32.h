// The CRC-32 that zip, PNG and Ethernet use (reflected polynomial 0xEDB88320, all ones in and
// out): the figure by which two images are compared.
#pragma once

#include <cstdint>
#include <string_view>

// The CRC of the bytes that follow those already summed in crc (0 for none).
std::uint32_t crc32(std::string_view bytes, std::uint32_t crc = 0);
