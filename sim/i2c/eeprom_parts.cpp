#include "i2c/eeprom_parts.h"

#include <array>

namespace fx2sim {

namespace {

// Sizes and page buffers as the makers' data sheets give them: Microchip 24AA01/24LC01B and
// 24AA02/24LC02B (8-byte pages), 24AA04/24LC04B, 24AA08/24LC08B and 24AA16/24LC16B (16-byte
// pages; two, four and eight 256-byte blocks chosen by the control byte), 24AA32A/24LC32A and
// 24AA64/24LC64 (32-byte pages), 24AA128/24LC128 and 24AA256/24LC256 (64-byte pages),
// 24AA512/24LC512 (128-byte pages); ST M24128 (64-byte pages).
constexpr std::array<EepromPart, 11> PARTS{{
    {"24LC01", 128, SMALL_PART_REQUEST, 8},
    {"24LC02", 256, SMALL_PART_REQUEST, 8},
    {"24LC04", 512, SMALL_PART_REQUEST, 16},
    {"24LC64", 8192, LARGE_PART_REQUEST, 32},
    {"24LC128", 16384, LARGE_PART_REQUEST, 64},
    {"M24128", 16384, LARGE_PART_REQUEST, 64},
    {"24LC08", 1024, SMALL_PART_REQUEST, 16},
    {"24LC16", 2048, SMALL_PART_REQUEST, 16},
    {"24LC32", 4096, LARGE_PART_REQUEST, 32},
    {"24LC256", 32768, LARGE_PART_REQUEST, 64},
    {"24LC512", 65536, LARGE_PART_REQUEST, 128},
}};

}  // namespace

std::span<const EepromPart> eepromParts() {
    return PARTS;
}

const EepromPart* findEepromPart(std::string_view name) {
    for (const EepromPart& part : PARTS) {
        if (part.name == name) return &part;
    }
    return nullptr;
}

const EepromPart& defaultEepromPart() {
    return *findEepromPart("24LC128");
}

}  // namespace fx2sim
