#pragma once

// The FX2's boot record in a boot EEPROM image, on bytes alone: what the chip's boot loader makes
// of an image (decodeBootImage), the records it takes (encodeC0, encodeC2) and a change of ids that
// keeps the rest (withIds). No USB, no files, no console: vantrel and hexconv both build on it.
//
// The layouts are those of the EZ-USB FX2 technical reference manual (Cypress, v2.1, chapter 3
// "Enumeration and ReNumeration", section 3.4 "EEPROM Boot-load Data Formats": 3.4.1 no or an
// invalid EEPROM, 3.4.2 first byte 0xC0 with the configuration byte, 3.4.3 first byte 0xC2 and
// table 3-5 "C2 Load Format"):
// - byte 0 is 0xC0 or 0xC2; any other first byte is no boot record, and the chip enumerates as its
//   default device, 04B4:8613;
// - bytes 1-6 are VID, PID and DID, each low byte first, byte 7 the configuration byte (bit 0:
//   400 kHz I2C, bit 6: USB disconnected until the firmware connects);
// - a C2 image goes on with load records from byte 8: length high, length low, RAM address high,
//   RAM address low, then that many bytes; the length field has 10 bits, at most 1023 bytes
//   (libfx2, software/fx2/__init__.py, FX2Config.append, cuts records there for that reason); the
//   last record, marked by bit 15 of its length field, is 80 01 E6 00 00: one byte, 0x00, to CPUCS
//   (0xE600), which releases the 8051 from reset.
// - the records load the on-chip RAM: program/data RAM 0x0000-0x3FFF (16 KiB, the FX2LP's; the
//   first FX2 had 8 KiB) and the data RAM at 0xE000-0xE1FF (the ranges libfx2's FX2Config.append
//   accepts).

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace fx2boot {

enum class BootKind { None, C0, C2 };

inline constexpr uint8_t kC0Byte = 0xC0;
inline constexpr uint8_t kC2Byte = 0xC2;
inline constexpr uint8_t kConfig400kHz = 0x01;
inline constexpr uint8_t kConfigDisconnect = 0x40;
inline constexpr std::size_t kHeaderSize = 8;
inline constexpr std::size_t kMaxRecordLength = 1023;
inline constexpr uint16_t kCpucsAddress = 0xE600;
// The ids of the chip's default device, when the EEPROM gives none.
inline constexpr uint16_t kDefaultVid = 0x04B4;
inline constexpr uint16_t kDefaultPid = 0x8613;

struct BootIds {
    uint16_t vid = kDefaultVid;
    uint16_t pid = kDefaultPid;
    uint16_t did = 0x0000;
    bool operator==(const BootIds&) const = default;
};

// One load record of a C2 image: `length` bytes from `eeprom_offset` on go to RAM at `ram_address`.
struct LoadRecord {
    uint16_t ram_address;
    uint16_t length;
    std::size_t eeprom_offset;
};

// What the boot loader makes of an image.
struct BootImage {
    BootKind kind = BootKind::None;
    uint8_t first_byte = 0xFF;
    bool header_read = false;  // the part holds the 8 bytes of ids and configuration
    BootIds ids;
    uint8_t config = 0;
    // C2: the records before the last one, in EEPROM order, as far as the loader got.
    std::vector<LoadRecord> records;
    // C2: the first EEPROM offset after the last record (the bytes the loader reads).
    std::size_t end = 0;
    // Empty when the board boots from this image as it says; otherwise why it would not: a C2
    // image that the loader would not take or that would not start the CPU, or a C0 record whose
    // configuration byte keeps a chip disconnected that no firmware will connect.
    std::string problem;

    bool bootable() const { return problem.empty(); }
    std::size_t firmwareBytes() const;
};

// Decodes `eeprom`, the whole part: a record that would run past its end is a problem.
BootImage decodeBootImage(std::span<const uint8_t> eeprom);

// One stretch of firmware for a C2 image: bytes for RAM from `address` on.
struct FirmwareSegment {
    uint16_t address;
    std::vector<uint8_t> bytes;
};

// The runs of `bytes` (RAM from address 0) that `given` marks, as the segments of a C2 image: a
// firmware's HEX file gives its code and data, and the bytes between are not loaded.
std::vector<FirmwareSegment> segmentsOf(std::span<const uint8_t> bytes, const std::vector<bool>& given);

// The 8 bytes of a C0 record.
std::vector<uint8_t> encodeC0(const BootIds& ids, uint8_t config);

// A C2 image: the header, each segment as records of at most 1023 bytes, and the last record that
// starts the CPU. It checks nothing: decodeBootImage says whether the chip takes the result.
std::vector<uint8_t> encodeC2(const BootIds& ids, uint8_t config, std::span<const FirmwareSegment> segments);

// `eeprom` with the ids and configuration byte of its boot record replaced and everything else
// kept, a C2 firmware included; an image with no boot record gets a C0 record in bytes 0-7.
std::vector<uint8_t> withIds(std::span<const uint8_t> eeprom, const BootIds& ids, uint8_t config);

// The configuration byte in words: "400 kHz, disconnect", "" for 0x00; reserved bits named.
std::string configWords(uint8_t config);

// One line, and a second one naming the problem when there is one, each opening with `label`:
//   Boot image: C2, 0925:3881 DID 0000, config 0x41: 400 kHz, disconnect; 3 segments, 5,412 bytes
//   of firmware, then starts the CPU
//   Boot image: C0, 0925:3881 DID 0000, config 0x00
//   Boot image: none (first byte 0xFF): the board enumerates as 04B4:8613
//   Boot image problem: record 2 at EEPROM 0x0410 runs past the end of the part
std::vector<std::string> summaryLines(const BootImage& image, const std::string& label = "Boot image");

}  // namespace fx2boot
