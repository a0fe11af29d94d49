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
};

// The first six rows are those of the usage text, in its order; the parts added later follow.
inline constexpr EepromTypes eepromTypes[] = {
    {"24LC01", 128, EepromRequest_Small},    {"24LC02", 256, EepromRequest_Small},
    {"24LC04", 512, EepromRequest_Small},    {"24LC64", 8192, EepromRequest_Large},
    {"24LC128", 16384, EepromRequest_Large}, {"M24128", 16384, EepromRequest_Large},
    {"24LC08", 1024, EepromRequest_Small},   {"24LC16", 2048, EepromRequest_Small},
    {"24LC32", 4096, EepromRequest_Large},   {"24LC256", 32768, EepromRequest_Large},
    {"24LC512", 65536, EepromRequest_Large},
};
// How many rows the usage text names.
inline constexpr size_t USAGE_TEXT_EEPROM_TYPES = 6;

// The row whose name equals `name` without regard to ASCII case, or nullptr.
const EepromTypes* getEepromType(std::string_view name);
