#include "i2c/eeprom_parts.h"

#include <array>

namespace fx2sim {

namespace {

constexpr std::array<EepromPart, 6> PARTS{{
    {"24LC01", 128, SMALL_PART_REQUEST, 8},
    {"24LC02", 256, SMALL_PART_REQUEST, 8},
    {"24LC04", 512, SMALL_PART_REQUEST, 16},
    {"24LC64", 8192, LARGE_PART_REQUEST, 32},
    {"24LC128", 16384, LARGE_PART_REQUEST, 64},
    {"M24128", 16384, LARGE_PART_REQUEST, 64},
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
