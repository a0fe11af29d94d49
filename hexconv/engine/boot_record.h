// The FX2's boot record at the start of an EEPROM image, as the chip's boot loader reads it: C0
// (USB ids and a config byte) or C2 (the same, then firmware to load into RAM). Sources: the
// EZ-USB FX2LP Technical Reference Manual, chapter "Enumeration and ReNumeration", its EEPROM
// boot-load formats; libfx2's FX2Config (software/fx2/__init__.py) for the config bits and the
// RAM that a C2 load may write.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TBootKind : std::uint8_t { bkNone, bkC0, bkC2 };

// Why the boot loader would not take a C2 image as it stands.
enum class TBootFault : std::uint8_t {
    bfNone = 0,
    bfHeaderCutShort,  // fewer than the 8 bytes of the header
    bfRecordCutShort,  // the image ends inside a load record, or before the last one
    bfTooLong,         // a load record of more than 1023 bytes (a 10-bit length)
    bfOutsideRam,      // a load record outside program/data RAM (0000-3FFF) and E000-E1FF
    bfLastNotCpucs,    // the last record does not write one byte to CPUCS (E600)
    bfCpuHeld,         // the last record writes CPUCS with its reset bit set
};

struct TBootRecord {
    TBootKind Kind = TBootKind::bkNone;
    std::uint16_t Vid = 0;
    std::uint16_t Pid = 0;
    std::uint16_t Did = 0;
    std::uint8_t Config = 0;
    // C2: the load records before the last one, and how many bytes they load.
    std::size_t Segments = 0;
    std::size_t FirmwareBytes = 0;
    TBootFault Fault = TBootFault::bfNone;
    // Where the fault lies: the offset in the image of the record at fault, and its RAM address.
    std::size_t FaultOffset = 0;
    std::uint16_t FaultAddress = 0;
};

// Bits of the config byte.
inline constexpr std::uint8_t kBootConfig400kHz = 0x01;      // the boot loader reads at 400 kHz
inline constexpr std::uint8_t kBootConfigDisconnect = 0x40;  // the chip starts disconnected from USB

// The boot record that the image starts with; bkNone for any first byte other than C0 and C2.
TBootRecord decodeBootRecord(std::string_view image);
