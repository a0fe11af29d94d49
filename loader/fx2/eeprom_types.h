#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fx2/requests.h"

// The EEPROM parts that vantrel serves: the truth for the usage text and the manual page too.
struct EepromTypes {
    const char* name;
    uint32_t size;
    EepromRequest eepromAccessType;
    // Bytes of the part's page buffer, by the makers' data sheets (Microchip 24xx01/02: 8;
    // 24xx04/08/16: 16; 24xx32/64: 32; 24xx128/256 and ST M24128: 64; 24xx512: 128). Our firmware
    // writes pages of this size once told: a larger one would wrap inside the part's page.
    uint8_t page_size;
};

// The first six rows are those of the usage text, in its order; the parts added later follow.
inline constexpr EepromTypes eepromTypes[] = {
    {"24LC01", 128, EepromRequest_Small, 8},      {"24LC02", 256, EepromRequest_Small, 8},
    {"24LC04", 512, EepromRequest_Small, 16},     {"24LC64", 8192, EepromRequest_Large, 32},
    {"24LC128", 16384, EepromRequest_Large, 64},  {"M24128", 16384, EepromRequest_Large, 64},
    {"24LC08", 1024, EepromRequest_Small, 16},    {"24LC16", 2048, EepromRequest_Small, 16},
    {"24LC32", 4096, EepromRequest_Large, 32},    {"24LC256", 32768, EepromRequest_Large, 64},
    {"24LC512", 65536, EepromRequest_Large, 128},
};
// How many rows the usage text names.
inline constexpr size_t USAGE_TEXT_EEPROM_TYPES = 6;

// The row whose name equals `name` without regard to ASCII case, or nullptr.
const EepromTypes* getEepromType(std::string_view name);
