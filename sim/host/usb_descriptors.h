#pragma once

#include <cstdint>
#include <vector>

namespace fx2sim {

// The device descriptor followed by the one configuration descriptor with interface 0 and
// its two bulk endpoints, little-endian, as sysfs shows them in the "descriptors" file.
std::vector<std::uint8_t> boardDescriptors(std::uint16_t vid, std::uint16_t pid, std::uint16_t release);

// A common USB 2.0 hub with one transaction translator.
constexpr std::uint16_t HUB_VID = 0x05E3;
constexpr std::uint16_t HUB_PID = 0x0608;

// The hub's: the hub class and its one interrupt endpoint.
std::vector<std::uint8_t> hubDescriptors();

}  // namespace fx2sim
