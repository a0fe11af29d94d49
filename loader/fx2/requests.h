#pragma once

#include <cstdint>

// Wire constants of the FX2's control requests on endpoint 0.
inline constexpr uint8_t bmREQUEST_VENDOR_OUT = 0x40;
inline constexpr uint8_t bmREQUEST_VENDOR_IN = 0xC0;

// Served by the chip itself, also while its CPU is held in reset.
inline constexpr uint8_t bREQUEST_FIRMWARE_LOAD = 0xA0;

// Served by the EEPROM access firmware once it runs, one request per address width of the part;
// the values are the request codes.
enum EepromRequest : uint8_t {
    EepromRequest_Small = 0xA2,  // one address byte: 24LC01 to 24LC16
    EepromRequest_Large = 0xA9,  // two address bytes: 24LC32 and up
};

// Served by our own EEPROM access firmware: IN tells what the firmware is and found on the board,
// OUT takes the page size and the I2C clock (firmware/README.md has the layout). A firmware that
// does not know it stalls it.
inline constexpr uint8_t bREQUEST_FIRMWARE_IDENTIFY = 0xC6;

inline constexpr uint32_t MAX_EP0_PACKET_SIZE = 64;
inline constexpr uint16_t CPUCS_ADDRESS = 0xE600;
// The FX2's internal program RAM, which the EEPROM access firmware must fit.
inline constexpr uint32_t MAX_RAM_IMAGE_SIZE = 0x4000;
