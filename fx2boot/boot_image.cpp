#include "boot_image.h"

#include <algorithm>
#include <cstdio>

namespace fx2boot {
namespace {

constexpr uint16_t kLastRecordFlag = 0x8000;
constexpr uint16_t kLengthMask = 0x03FF;
constexpr uint8_t kCpucsReset = 0x01;  // CPUCS.8051RES

struct RamRange {
    uint32_t first;
    uint32_t end;
};
constexpr RamRange kLoadableRam[] = {{0x0000, 0x4000}, {0xE000, 0xE200}};

bool loadable(uint32_t address, uint32_t length) {
    for (const RamRange& range : kLoadableRam) {
        if (address >= range.first && address + length <= range.end) {
            return true;
        }
    }
    return false;
}

uint16_t bigEndianAt(std::span<const uint8_t> bytes, std::size_t offset) {
    return static_cast<uint16_t>(bytes[offset] << 8 | bytes[offset + 1]);
}

std::string format(const char* pattern, auto... values) {
    char text[160];
    std::snprintf(text, sizeof text, pattern, values...);
    return text;
}

// Walks the load records from byte 8 on as the boot loader does, until the last record, the end
// of the part or a record that the loader would not take.
void walkRecords(std::span<const uint8_t> eeprom, BootImage& image) {
    std::size_t offset = kHeaderSize;
    for (unsigned number = 1;; ++number) {
        if (offset + 4 > eeprom.size()) {
            image.problem = format(
                "the load records run to the end of the part without the last record "
                "that starts the CPU (record %u at EEPROM 0x%04zX)",
                number, offset);
            return;
        }
        const uint16_t length_field = bigEndianAt(eeprom, offset);
        const uint16_t address = bigEndianAt(eeprom, offset + 2);
        const std::size_t data = offset + 4;
        if (length_field & kLastRecordFlag) {
            if (length_field != (kLastRecordFlag | 1) || address != kCpucsAddress) {
                image.problem = format(
                    "record %u at EEPROM 0x%04zX is marked last but is %02X %02X %02X %02X, "
                    "not the one byte to CPUCS (80 01 E6 00) that starts the CPU",
                    number, offset, eeprom[offset], eeprom[offset + 1], eeprom[offset + 2],
                    eeprom[offset + 3]);
                return;
            }
            if (data >= eeprom.size()) {
                image.problem =
                    format("the last record at EEPROM 0x%04zX runs past the end of the part", offset);
                return;
            }
            if (eeprom[data] & kCpucsReset) {
                image.problem = format(
                    "the last record writes 0x%02X to CPUCS, which keeps the CPU in reset: "
                    "the firmware never starts",
                    eeprom[data]);
                return;
            }
            image.end = data + 1;
            return;
        }
        if (length_field & ~kLengthMask) {
            image.problem = format(
                "record %u at EEPROM 0x%04zX has the length field 0x%04X: the boot loader "
                "takes at most 1023 bytes (10 bits)",
                number, offset, length_field);
            return;
        }
        const uint16_t length = length_field & kLengthMask;
        if (!loadable(address, length)) {
            image.problem = format(
                "record %u at EEPROM 0x%04zX loads %u bytes to 0x%04X, outside the FX2's RAM "
                "(0x0000-0x3FFF, 0xE000-0xE1FF)",
                number, offset, length, address);
            return;
        }
        if (data + length > eeprom.size()) {
            image.problem =
                format("record %u at EEPROM 0x%04zX (%u bytes to 0x%04X) runs past the end of the part",
                       number, offset, length, address);
            return;
        }
        image.records.push_back({address, length, data});
        offset = data + length;
    }
}

void putLittleEndian(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void putBigEndian(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value >> 8));
    out.push_back(static_cast<uint8_t>(value));
}

std::vector<uint8_t> header(uint8_t kind_byte, const BootIds& ids, uint8_t config) {
    std::vector<uint8_t> out{kind_byte};
    putLittleEndian(out, ids.vid);
    putLittleEndian(out, ids.pid);
    putLittleEndian(out, ids.did);
    out.push_back(config);
    return out;
}

}  // namespace

std::size_t BootImage::firmwareBytes() const {
    std::size_t total = 0;
    for (const LoadRecord& record : records) {
        total += record.length;
    }
    return total;
}

BootImage decodeBootImage(std::span<const uint8_t> eeprom) {
    BootImage image;
    if (eeprom.empty()) {
        return image;
    }
    image.first_byte = eeprom[0];
    if (image.first_byte != kC0Byte && image.first_byte != kC2Byte) {
        return image;
    }
    image.kind = image.first_byte == kC0Byte ? BootKind::C0 : BootKind::C2;
    if (eeprom.size() < kHeaderSize) {
        image.problem =
            format("the part holds %zu bytes, too few for the 8 bytes of a boot record", eeprom.size());
        return image;
    }
    image.header_read = true;
    image.ids = {static_cast<uint16_t>(eeprom[1] | eeprom[2] << 8),
                 static_cast<uint16_t>(eeprom[3] | eeprom[4] << 8),
                 static_cast<uint16_t>(eeprom[5] | eeprom[6] << 8)};
    image.config = eeprom[7];
    if (image.kind == BootKind::C0) {
        image.end = kHeaderSize;
        if (image.config & kConfigDisconnect) {
            image.problem =
                "the configuration byte keeps the USB disconnected, and with a C0 record no firmware runs to "
                "connect it: the board would not enumerate";
        }
        return image;
    }
    walkRecords(eeprom, image);
    return image;
}

std::vector<FirmwareSegment> segmentsOf(std::span<const uint8_t> bytes, const std::vector<bool>& given) {
    std::vector<FirmwareSegment> segments;
    const std::size_t size = std::min(bytes.size(), given.size());
    for (std::size_t at = 0; at < size;) {
        if (!given[at]) {
            ++at;
            continue;
        }
        std::size_t end = at;
        while (end < size && given[end]) ++end;
        segments.push_back({static_cast<uint16_t>(at),
                            {bytes.begin() + static_cast<std::ptrdiff_t>(at),
                             bytes.begin() + static_cast<std::ptrdiff_t>(end)}});
        at = end;
    }
    return segments;
}

std::vector<uint8_t> encodeC0(const BootIds& ids, uint8_t config) {
    return header(kC0Byte, ids, config);
}

std::vector<uint8_t> encodeC2(const BootIds& ids, uint8_t config, std::span<const FirmwareSegment> segments) {
    std::vector<uint8_t> out = header(kC2Byte, ids, config);
    for (const FirmwareSegment& segment : segments) {
        for (std::size_t done = 0; done < segment.bytes.size(); done += kMaxRecordLength) {
            const std::size_t length = std::min(kMaxRecordLength, segment.bytes.size() - done);
            putBigEndian(out, static_cast<uint16_t>(length));
            putBigEndian(out, static_cast<uint16_t>(segment.address + done));
            out.insert(out.end(), segment.bytes.begin() + static_cast<std::ptrdiff_t>(done),
                       segment.bytes.begin() + static_cast<std::ptrdiff_t>(done + length));
        }
    }
    putBigEndian(out, kLastRecordFlag | 1);
    putBigEndian(out, kCpucsAddress);
    out.push_back(0x00);
    return out;
}

std::vector<uint8_t> withIds(std::span<const uint8_t> eeprom, const BootIds& ids, uint8_t config) {
    std::vector<uint8_t> out(eeprom.begin(), eeprom.end());
    const bool has_record = !out.empty() && (out[0] == kC0Byte || out[0] == kC2Byte);
    const std::vector<uint8_t> record = header(has_record ? out[0] : kC0Byte, ids, config);
    std::copy_n(record.begin(), std::min(record.size(), out.size()), out.begin());
    return out;
}

}  // namespace fx2boot
