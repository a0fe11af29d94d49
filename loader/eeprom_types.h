#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The values are the vendor request codes of the EEPROM access firmware.
enum EepromSize : uint8_t {
    EepromSize_Small = 0xA2,
    EepromSize_Large = 0xA9,
};

struct EepromTypes {
    const char* name;
    uint32_t size;
    EepromSize eepromAccessType;
};

inline constexpr EepromTypes eepromTypes[] = {
    {"24LC01", 128, EepromSize_Small},   {"24LC02", 256, EepromSize_Small},
    {"24LC04", 512, EepromSize_Small},   {"24LC64", 8192, EepromSize_Large},
    {"24LC128", 16384, EepromSize_Large}, {"M24128", 16384, EepromSize_Large},
};

// The row whose name equals `name` without regard to ASCII case, or nullptr.
const EepromTypes* getEepromType(std::string_view name);
