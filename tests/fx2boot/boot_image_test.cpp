/*
 * Builds EEPROM contents byte by byte and checks what the boot image functions decode, encode,
 * patch and report. The helpers part, concat and record put an 8-byte header, load records and a
 * last record at the start of an erased part, so the decoder is first tried on bytes written by
 * hand. The encoders' output then goes back through decodeBootImage, which makes the decoder the
 * yardstick for the later tests: a decoder fault can show there as an encoder failure.
 */
#include "boot_image.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_bytes.h"

namespace {

using fx2boot::BootIds;
using fx2boot::BootKind;
using fx2boot::decodeBootImage;
using fx2boot::FirmwareSegment;
using test_support::Bytes;
using test_support::pattern;

// Vendor, product and device id in that order; in the record each is stored low byte first, so
// 0x0925 becomes 25 09.
const BootIds kLogicIds{0x0925, 0x3881, 0x0000};

// A part of `size` bytes, erased, holding `head` from address 0.
Bytes part(const Bytes& head, std::size_t size = 16384) {
    // 0xFF is what an erased cell reads as. The head must not be longer than the part, because
    // std::copy does not grow the vector.
    Bytes bytes(size, 0xFF);
    std::copy(head.begin(), head.end(), bytes.begin());
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> pieces) {
    Bytes out;
    for (const Bytes& piece : pieces) {
        out.insert(out.end(), piece.begin(), piece.end());
    }
    return out;
}

const Bytes kC2Header{0xC2, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x00};
// The top bit of the length field marks the last record. It carries one byte for 0xE600, and the
// value 0 there lets the CPU run.
const Bytes kLastRecord{0x80, 0x01, 0xE6, 0x00, 0x00};

// The length field and the number of data bytes are separate so that a record can claim what it
// does not hold: record(0x012C, 0x0000, 0) announces 300 bytes and brings none. Length and address
// are stored high byte first, the reverse of the ids in the header.
Bytes record(uint16_t length_field, uint16_t address, std::size_t data_bytes) {
    Bytes out{static_cast<uint8_t>(length_field >> 8), static_cast<uint8_t>(length_field),
              static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address)};
    const Bytes data = pattern(data_bytes, address);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

TEST(BootImage, FirstByteDecidesTheKindAndOtherBytesAreNoBootRecord) {
    struct Case {
        const char* what;
        Bytes eeprom;
        BootKind kind;
    };
    const Case cases[] = {
        {"erased", part({}), BootKind::None},
        {"sdcc 8051 code, an LJMP first", part({0x02, 0x00, 0x06, 0x02, 0x00}), BootKind::None},
        {"C0 one bit off", part({0xC1, 0x25, 0x09, 0x81, 0x38, 0, 0, 0}), BootKind::None},
        {"C0", part({0xC0, 0x25, 0x09, 0x81, 0x38, 0x34, 0x12, 0x01}), BootKind::C0},
        {"C2", part(concat({kC2Header, kLastRecord})), BootKind::C2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = decodeBootImage(c.eeprom);
        EXPECT_EQ(image.kind, c.kind);
        // bootable() also holds for BootKind::None: it means that no problem was found, not that a
        // record is there.
        EXPECT_TRUE(image.bootable()) << image.problem;
        EXPECT_EQ(image.first_byte, c.eeprom[0]);
    }
    // Index 3 is the C0 row, so a row put in before it must move this index.
    const auto c0 = decodeBootImage(cases[3].eeprom);
    EXPECT_EQ(c0.ids, (BootIds{0x0925, 0x3881, 0x1234}));
    EXPECT_EQ(c0.config, 0x01);
    EXPECT_EQ(c0.end, 8u);
}

TEST(BootImage, C2RecordsAreTakenAsTheBootLoaderWalksThem) {
    const Bytes eeprom = part(concat({kC2Header, record(0x0010, 0x0000, 16), record(0x03FF, 0x1000, 1023),
                                      record(0x0200, 0xE000, 512), record(0x0000, 0x2000, 0), kLastRecord}));
    const auto image = decodeBootImage(eeprom);
    ASSERT_TRUE(image.bootable()) << image.problem;
    // The record without data counts as one of the four; the last record is not in the list.
    ASSERT_EQ(image.records.size(), 4u);
    EXPECT_EQ(image.records[0].ram_address, 0x0000);
    EXPECT_EQ(image.records[0].eeprom_offset, 12u);
    EXPECT_EQ(image.records[1].length, 1023);
    // The data of record 0 starts at 12: 8 for the header and 4 for its own length and address.
    // Its 16 data bytes and the next 4-byte head bring record 1's data to 32.
    EXPECT_EQ(image.records[1].eeprom_offset, 12u + 16 + 4);
    EXPECT_EQ(image.records[2].ram_address, 0xE000);
    EXPECT_EQ(image.firmwareBytes(), 16u + 1023 + 512);
    EXPECT_EQ(image.end, 8u + 20 + 1027 + 516 + 4 + 5);
}

// Each of these would leave a board that does not boot as the image means it to: the loader stops
// or loads something else, or the CPU never starts.
TEST(BootImage, ImagesTheBootLoaderWouldNotTakeOrStartNameTheirFault) {
    struct Case {
        const char* what;
        Bytes eeprom;
        const char* problem;
    };
    // One record fills a 256-byte part up to the last record's four bytes; its data byte is missing.
    const Bytes last_cut = concat({kC2Header, record(240, 0x0000, 240), Bytes{0x80, 0x01, 0xE6, 0x00}});
    // FF FF FF FF has the top bit set and so reads as a last record, while 'H', 'e' gives 0x4865,
    // a plain length above 1023. 0x3FF0 + 32 ends at 0x4010, past 0x3FFF. The 248 zero bytes are
    // 62 records of no data that end exactly at byte 256. In last_cut 8 + 4 + 240 puts the last
    // record at 252, which is 0x00FC, and its four bytes fill the part.
    const Case cases[] = {
        {"erased after the header", part(kC2Header),
         "record 1 at EEPROM 0x0008 is marked last but is FF FF FF FF, not the one byte to CPUCS"},
        {"text after the header", part(concat({kC2Header, Bytes{'H', 'e', 'l', 'l', 'o'}})),
         "record 1 at EEPROM 0x0008 has the length field 0x4865: the boot loader takes at most 1023 bytes"},
        {"1024 bytes in one record", part(concat({kC2Header, record(0x0400, 0x0000, 1024), kLastRecord})),
         "record 1 at EEPROM 0x0008 has the length field 0x0400"},
        {"beyond the program RAM", part(concat({kC2Header, record(0x0020, 0x3FF0, 32), kLastRecord})),
         "record 1 at EEPROM 0x0008 loads 32 bytes to 0x3FF0, outside the FX2's RAM"},
        {"a register as a segment", part(concat({kC2Header, record(0x0001, 0xE600, 1), kLastRecord})),
         "record 1 at EEPROM 0x0008 loads 1 bytes to 0xE600, outside the FX2's RAM"},
        {"beyond the data RAM", part(concat({kC2Header, record(0x0002, 0xE1FF, 2), kLastRecord})),
         "loads 2 bytes to 0xE1FF, outside"},
        {"a record past the end of the part", part(concat({kC2Header, record(0x012C, 0x0000, 0)}), 256),
         "record 1 at EEPROM 0x0008 (300 bytes to 0x0000) runs past the end of the part"},
        {"no last record before the end", part(concat({kC2Header, Bytes(248, 0x00)}), 256),
         "the load records run to the end of the part without the last record that starts the CPU"},
        {"the last record's byte past the end", last_cut,
         "the last record at EEPROM 0x00FC runs past the end"},
        {"the CPU kept in reset",
         part(concat({kC2Header, record(0x0001, 0, 1), Bytes{0x80, 0x01, 0xE6, 0x00, 0x01}})),
         "the last record writes 0x01 to CPUCS, which keeps the CPU in reset"},
        {"marked last but elsewhere", part(concat({kC2Header, Bytes{0x80, 0x01, 0x00, 0x00, 0x00}})),
         "record 1 at EEPROM 0x0008 is marked last but is 80 01 00 00"},
        {"C0 held disconnected", part({0xC0, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x40}),
         "the configuration byte keeps the USB disconnected"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto image = decodeBootImage(c.eeprom);
        EXPECT_FALSE(image.bootable());
        EXPECT_NE(image.problem.find(c.problem), std::string::npos) << image.problem;
    }
}

TEST(BootImage, EncodedImagesDecodeToWhatWasEncoded) {
    const std::vector<FirmwareSegment> segments{{0x0000, pattern(2500, 1)}, {0xE000, pattern(512, 2)}};
    const Bytes c2 = fx2boot::encodeC2(kLogicIds, fx2boot::kConfig400kHz, segments);
    const auto image = decodeBootImage(part(c2));
    ASSERT_TRUE(image.bootable()) << image.problem;
    EXPECT_EQ(image.kind, BootKind::C2);
    EXPECT_EQ(image.ids, kLogicIds);
    EXPECT_EQ(image.config, fx2boot::kConfig400kHz);
    EXPECT_EQ(image.end, c2.size());
    ASSERT_EQ(image.records.size(), 4u);  // 1023 + 1023 + 454, then 512
    Bytes ram(0x10000, 0xFF);
    // Loads the records into a model of the address space as the boot loader would, so the check
    // is on where each byte lands and not on how the encoder cut the segments.
    for (const auto& r : image.records) {
        EXPECT_LE(r.length, 1023);
        std::copy_n(c2.begin() + static_cast<std::ptrdiff_t>(r.eeprom_offset), r.length,
                    ram.begin() + r.ram_address);
    }
    EXPECT_EQ(Bytes(ram.begin(), ram.begin() + 2500), segments[0].bytes);
    EXPECT_EQ(Bytes(ram.begin() + 0xE000, ram.begin() + 0xE200), segments[1].bytes);
    EXPECT_EQ(Bytes(c2.end() - 5, c2.end()), kLastRecord);

    EXPECT_EQ(fx2boot::encodeC0(kLogicIds, 0x40), (Bytes{0xC0, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x40}));
    // Out of RAM is not the encoder's to judge: the check says so.
    const std::vector<FirmwareSegment> high{{0x3F00, pattern(0x200, 3)}};
    EXPECT_FALSE(decodeBootImage(part(fx2boot::encodeC2(kLogicIds, 0, high))).bootable());
}

TEST(BootImage, SegmentsAreTheRunsAFileGave) {
    const Bytes ram = pattern(0x300, 5);
    std::vector<bool> given(ram.size(), false);
    std::fill(given.begin(), given.begin() + 3, true);            // a jump at 0
    std::fill(given.begin() + 0x43, given.begin() + 0x46, true);  // an interrupt vector
    std::fill(given.begin() + 0x100, given.end(), true);          // code up to the end
    const auto segments = fx2boot::segmentsOf(ram, given);
    ASSERT_EQ(segments.size(), 3u);
    EXPECT_EQ(segments[1].address, 0x43);
    EXPECT_EQ(segments[1].bytes, Bytes(ram.begin() + 0x43, ram.begin() + 0x46));
    EXPECT_EQ(segments[2].address, 0x100);
    // The last run reaches the end of the RAM with no cleared flag behind it to close it, and must
    // still be given in full: 0x300 - 0x100.
    EXPECT_EQ(segments[2].bytes.size(), 0x200u);
    EXPECT_TRUE(fx2boot::segmentsOf(ram, std::vector<bool>(ram.size(), false)).empty());
}

TEST(BootImage, NewIdsChangeBytesOneToSevenOnlyOrWriteAC0Record) {
    const Bytes c2 =
        part(fx2boot::encodeC2(kLogicIds, 0, std::vector<FirmwareSegment>{{0, pattern(3000, 4)}}));
    const BootIds ids{0x1D50, 0x608C, 0x0102};
    const Bytes changed = fx2boot::withIds(c2, ids, fx2boot::kConfigDisconnect);
    ASSERT_EQ(changed.size(), c2.size());
    EXPECT_EQ(Bytes(changed.begin(), changed.begin() + 8),
              (Bytes{0xC2, 0x50, 0x1D, 0x8C, 0x60, 0x02, 0x01, 0x40}));
    EXPECT_EQ(Bytes(changed.begin() + 8, changed.end()), Bytes(c2.begin() + 8, c2.end()));
    const auto image = decodeBootImage(changed);
    // The disconnect bit is no problem here, since a C2 image brings firmware that can connect
    // later.
    EXPECT_TRUE(image.bootable()) << image.problem;
    EXPECT_EQ(image.ids, ids);

    const Bytes blank = part({}, 256);
    // On an erased part there is no record to change, so a whole C0 record is written and the
    // other 248 bytes stay erased.
    const Bytes c0 = fx2boot::withIds(blank, ids, 0);
    EXPECT_EQ(Bytes(c0.begin(), c0.begin() + 8), fx2boot::encodeC0(ids, 0));
    EXPECT_EQ(Bytes(c0.begin() + 8, c0.end()), Bytes(248, 0xFF));
}

TEST(BootImage, SummaryLinesSayWhatTheBoardDoes) {
    // At 1023 bytes a record this takes at least six records, four of them for the 4000 bytes, yet
    // the line counts 3 segments: records that follow on from each other are counted as one. 4000
    // + 1000 + 412 gives the 5,412.
    const std::vector<FirmwareSegment> segments{
        {0x0000, pattern(4000, 1)}, {0x2000, pattern(1000, 2)}, {0xE000, pattern(412, 3)}};
    const auto c2 = decodeBootImage(part(fx2boot::encodeC2(kLogicIds, 0x41, segments)));
    EXPECT_EQ(
        fx2boot::summaryLines(c2),
        std::vector<std::string>{"Boot image: C2, 0925:3881 DID 0000, config 0x41: 400 kHz, disconnect; "
                                 "3 segments, 5,412 bytes of firmware, then starts the CPU"});
    EXPECT_EQ(fx2boot::summaryLines(decodeBootImage(part(fx2boot::encodeC0({0x04B4, 0x8613, 0xA001}, 0x00)))),
              std::vector<std::string>{"Boot image: C0, 04B4:8613 DID A001, config 0x00"});
    EXPECT_EQ(
        fx2boot::summaryLines(decodeBootImage(part({0x02}))),
        std::vector<std::string>{"Boot image: none (first byte 0x02): the board enumerates as 04B4:8613"});
    // The first line counts only what was taken before the fault and leaves out the start of the
    // CPU; the fault gets a line of its own.
    EXPECT_EQ(
        fx2boot::summaryLines(decodeBootImage(part(concat({kC2Header, record(0x0001, 0x4000, 1)})))),
        (std::vector<std::string>{"Boot image: C2, 0925:3881 DID 0000, config 0x00; 0 segments, 0 bytes of "
                                  "firmware",
                                  "Boot image problem: record 1 at EEPROM 0x0008 loads 1 bytes to 0x4000, "
                                  "outside the FX2's RAM (0x0000-0x3FFF, 0xE000-0xE1FF)"}));
    EXPECT_EQ(
        fx2boot::summaryLines(decodeBootImage(part({0xC0, 0x25, 0x09, 0x81, 0x38, 0, 0, 0x40})),
                              "New boot image"),
        (std::vector<std::string>{"New boot image: C0, 0925:3881 DID 0000, config 0x40: disconnect",
                                  "New boot image problem: the configuration byte keeps the USB "
                                  "disconnected, and with a C0 record no firmware runs to connect it: the "
                                  "board would not enumerate"}));
    // 0x83 is 0x01 for 400 kHz plus 0x82; bits other than 0x01 and 0x40 are shown as reserved.
    EXPECT_EQ(fx2boot::configWords(0x83), "400 kHz, reserved bits 0x82");
}

}  // namespace
