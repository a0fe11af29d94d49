// The boot record at the start of an image, on a table of images the boot loader takes and
// images it would not.
#include "engine/boot_record.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using B = TBootFault;

// Appends value by value, so zero bytes stay in the string, and only the low 8 bits of each value
// count.
std::string bytes(const std::vector<unsigned>& values) {
    std::string text;
    for (const unsigned v : values) {
        text += static_cast<char>(v);
    }
    return text;
}

// C2 header for 04B4:8613 DID A001, config 0x41.
const std::string kC2 = bytes({0xC2, 0xB4, 0x04, 0x13, 0x86, 0x01, 0xA0, 0x41});
// Marked last, one byte, address 0xE600, value 0: the write that starts the CPU.
const std::string kStart = bytes({0x80, 0x01, 0xE6, 0x00, 0x00});

// The length is written as it is, without the limit of 1023, so load(0, 1024) gives the field
// 0x0400 that the decoder must refuse.
std::string load(unsigned address, std::size_t length) {
    return bytes({static_cast<unsigned>(length >> 8), static_cast<unsigned>(length & 0xFF), address >> 8,
                  address & 0xFF}) +
           std::string(length, '\x5A');
}

TEST(HexconvBootRecord, HeaderFields) {
    const TBootRecord c0 = decodeBootRecord(bytes({0xC0, 0x25, 0x09, 0x81, 0x38, 0x34, 0x12, 0x40, 0xFF}));
    EXPECT_EQ(c0.Kind, TBootKind::bkC0);
    EXPECT_EQ(c0.Vid, 0x0925);
    EXPECT_EQ(c0.Pid, 0x3881);
    EXPECT_EQ(c0.Did, 0x1234);
    EXPECT_EQ(c0.Config, kBootConfigDisconnect);
    // The disconnect bit in a C0 record is no fault for this decoder.
    EXPECT_EQ(c0.Fault, B::bfNone);

    EXPECT_EQ(decodeBootRecord(bytes({0xFF, 0xFF})).Kind, TBootKind::bkNone);
    EXPECT_EQ(decodeBootRecord(bytes({0x02, 0x00, 0x06})).Kind, TBootKind::bkNone);  // 8051 code
    EXPECT_EQ(decodeBootRecord("").Kind, TBootKind::bkNone);
    // The first byte already names a kind, so three bytes are a header cut short and not merely an
    // image without a record.
    EXPECT_EQ(decodeBootRecord(bytes({0xC0, 0x25, 0x09})).Fault, B::bfHeaderCutShort);
}

TEST(HexconvBootRecord, LoadRecordsAsTheBootLoaderTakesThem) {
    // The offset is where the faulty record starts, not the byte at fault. After a record of 16
    // bytes it is 8 + 4 + 16 = 28, and in the row between the RAMs 8 + 4 + 1 = 13. The last row's
    // 'h', 'e' reads as the length field 0x6865.
    const struct {
        const char* what;
        std::string image;
        B fault;
        std::size_t segments = 0, firmware = 0, fault_offset = 0;
    } cases[] = {
        {"no firmware, then start", kC2 + kStart, B::bfNone},
        {"code and scratch RAM", kC2 + load(0, 1023) + load(0x3C00, 1024 - 1) + load(0xE000, 0x200) + kStart,
         B::bfNone, 3, 1023 + 1023 + 0x200},
        {"anything after the start record", kC2 + load(0x100, 3) + kStart + "\xFF\xFF", B::bfNone, 1, 3},
        {"header alone", kC2, B::bfRecordCutShort, 0, 0, 8},
        {"no start record", kC2 + load(0, 16), B::bfRecordCutShort, 1, 16, 28},
        {"record past the image", kC2 + load(0, 16).substr(0, 10), B::bfRecordCutShort, 0, 0, 8},
        {"start record cut", kC2 + kStart.substr(0, 4), B::bfRecordCutShort, 0, 0, 8},
        {"1024 bytes", kC2 + load(0, 1024) + kStart, B::bfTooLong, 0, 0, 8},
        {"past program RAM", kC2 + load(0x3FFF, 2) + kStart, B::bfOutsideRam, 0, 0, 8},
        {"between the RAMs", kC2 + load(0x100, 1) + load(0x8000, 1) + kStart, B::bfOutsideRam, 1, 1, 13},
        {"past scratch RAM", kC2 + load(0xE1FF, 2) + kStart, B::bfOutsideRam, 0, 0, 8},
        {"last record to another register", kC2 + bytes({0x80, 0x01, 0xE6, 0x01, 0x00}), B::bfLastNotCpucs, 0,
         0, 8},
        {"last record of two bytes", kC2 + bytes({0x80, 0x02, 0xE6, 0x00, 0x00, 0x00}), B::bfLastNotCpucs, 0,
         0, 8},
        {"last record holds the CPU", kC2 + bytes({0x80, 0x01, 0xE6, 0x00, 0x01}), B::bfCpuHeld, 0, 0, 8},
        {"text after the header", kC2 + "hello world", B::bfTooLong, 0, 0, 8},
    };
    for (const auto& c : cases) {
        const TBootRecord r = decodeBootRecord(c.image);
        EXPECT_EQ(r.Kind, TBootKind::bkC2) << c.what;
        EXPECT_EQ(r.Vid, 0x04B4) << c.what;
        EXPECT_EQ(r.Did, 0xA001) << c.what;
        EXPECT_EQ(r.Config, kBootConfig400kHz | kBootConfigDisconnect) << c.what;
        EXPECT_EQ(r.Fault, c.fault) << c.what;
        // Records taken before the fault still count: the row without a start record has 1 segment
        // of 16 bytes.
        EXPECT_EQ(r.Segments, c.segments) << c.what;
        EXPECT_EQ(r.FirmwareBytes, c.firmware) << c.what;
        // Rows that expect no fault leave the offset out, so their 0 is not compared.
        if (c.fault != B::bfNone) {
            EXPECT_EQ(r.FaultOffset, c.fault_offset) << c.what;
        }
    }
}

}  // namespace
