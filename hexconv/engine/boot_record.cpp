#include "engine/boot_record.h"

namespace {

constexpr std::size_t kHeaderSize = 8;
constexpr std::uint16_t kCpucs = 0xE600;
constexpr unsigned kLastRecord = 0x8000;
constexpr unsigned kLengthBits = 0x03FF;

unsigned byteAt(std::string_view image, std::size_t offset) {
    return static_cast<unsigned char>(image[offset]);
}

// The ids are little-endian, the load records' lengths and addresses big-endian.
std::uint16_t littleEndianAt(std::string_view image, std::size_t offset) {
    return static_cast<std::uint16_t>(byteAt(image, offset) | byteAt(image, offset + 1) << 8);
}
std::uint16_t bigEndianAt(std::string_view image, std::size_t offset) {
    return static_cast<std::uint16_t>(byteAt(image, offset) << 8 | byteAt(image, offset + 1));
}

bool inRam(unsigned first, unsigned end) {
    return (end <= 0x4000) || (first >= 0xE000 && end <= 0xE200);
}

// Walks the load records after the header up to the last one, which must start the CPU.
void checkLoadRecords(std::string_view image, TBootRecord& record) {
    std::size_t offset = kHeaderSize;
    const auto fail = [&record, &offset](TBootFault fault, std::uint16_t address = 0) {
        record.Fault = fault;
        record.FaultOffset = offset;
        record.FaultAddress = address;
    };
    for (;;) {
        if (offset + 4 > image.size()) {
            return fail(TBootFault::bfRecordCutShort);
        }
        const unsigned length_word = bigEndianAt(image, offset);
        const std::uint16_t address = bigEndianAt(image, offset + 2);
        const unsigned length = length_word & ~kLastRecord;
        if ((length_word & kLastRecord) != 0) {
            if (length != 1 || address != kCpucs) {
                return fail(TBootFault::bfLastNotCpucs, address);
            }
            if (offset + 5 > image.size()) {
                return fail(TBootFault::bfRecordCutShort, address);
            }
            if ((byteAt(image, offset + 4) & 0x01) != 0) {
                return fail(TBootFault::bfCpuHeld, address);
            }
            return;
        }
        if (length > kLengthBits) {
            return fail(TBootFault::bfTooLong, address);
        }
        if (!inRam(address, address + length)) {
            return fail(TBootFault::bfOutsideRam, address);
        }
        if (offset + 4 + length > image.size()) {
            return fail(TBootFault::bfRecordCutShort, address);
        }
        ++record.Segments;
        record.FirmwareBytes += length;
        offset += 4 + length;
    }
}

}  // namespace

TBootRecord decodeBootRecord(std::string_view image) {
    TBootRecord record;
    if (image.empty() || (byteAt(image, 0) != 0xC0 && byteAt(image, 0) != 0xC2)) {
        return record;
    }
    record.Kind = byteAt(image, 0) == 0xC0 ? TBootKind::bkC0 : TBootKind::bkC2;
    if (image.size() < kHeaderSize) {
        record.Fault = TBootFault::bfHeaderCutShort;
        return record;
    }
    record.Vid = littleEndianAt(image, 1);
    record.Pid = littleEndianAt(image, 3);
    record.Did = littleEndianAt(image, 5);
    record.Config = static_cast<std::uint8_t>(byteAt(image, 7));
    if (record.Kind == TBootKind::bkC2) {
        checkLoadRecords(image, record);
    }
    return record;
}
