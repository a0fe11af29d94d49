#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// A new identity for the boot record: the ids always, the DID and the configuration byte where
// given; what is not given stays as the EEPROM holds it (0 for a part with no boot record).
struct IdsChange {
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::optional<uint16_t> did;
    std::optional<uint8_t> config;
};

// "VID:PID" or "VID:PID:DID", four hex digits each ("0925:3881", "04b4:8613:a001"); nullopt for
// anything else.
std::optional<IdsChange> parseIds(std::string_view text);

// The configuration byte in words: "400kHz", "disconnect", both joined by a comma, or "none"
// (0x00); nullopt for anything else.
std::optional<uint8_t> parseConfigWords(std::string_view text);
