// The extended mode's HEX reader: record orders, overlaps, address records, the faults with their
// line numbers, and the 16 MiB limit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/extended_hex_reader.h"
#include "hex_record.h"

namespace {

using F = TExtendedFault;
using test_support::hexRecord;

std::string data(std::uint16_t address, const std::vector<std::uint8_t>& bytes) {
    return hexRecord(0x00, address, bytes);
}
std::string segment(std::uint16_t paragraph) {
    return hexRecord(0x02, 0,
                     {static_cast<std::uint8_t>(paragraph >> 8), static_cast<std::uint8_t>(paragraph)});
}
std::string linear(std::uint16_t upper) {
    return hexRecord(0x04, 0, {static_cast<std::uint8_t>(upper >> 8), static_cast<std::uint8_t>(upper)});
}
const std::string kEnd = ":00000001FF";

// The lines joined with CR LF, as most files have them.
std::string lines(const std::vector<std::string>& records) {
    std::string text;
    for (const auto& r : records) {
        text += r + "\r\n";
    }
    return text;
}

std::string fillThen(std::size_t holes, const std::string& bytes, char fill = '\xFF') {
    return std::string(holes, fill) + bytes;
}

// Read in pieces of every size from 1 to 13 characters and in one piece of 64, the text gives
// what it gives whole, down to the line of a fault; only a conflict's earlier line needs the text
// whole.
void expectSameInPieces(const std::string& text, const TExtendedHexResult& whole, const char* what) {
    for (std::size_t size = 1; size <= 14; ++size) {
        const std::size_t piece_size = size == 14 ? 64 : size;
        TExtendedHexReader reader(0xFF);
        for (std::size_t at = 0;
             at < text.size() && reader.Feed(std::string_view(text).substr(at, piece_size));
             at += piece_size) {
        }
        const TExtendedHexResult r = reader.Finish();
        EXPECT_EQ(r.Fault, whole.Fault) << what << ", pieces of " << piece_size;
        EXPECT_EQ(r.Line, whole.Line) << what << ", pieces of " << piece_size;
        EXPECT_EQ(r.Type, whole.Type) << what << ", pieces of " << piece_size;
        EXPECT_EQ(r.Address, whole.Address) << what << ", pieces of " << piece_size;
        EXPECT_TRUE(r.BIN == whole.BIN) << what << ", pieces of " << piece_size;
    }
}

struct GoodCase {
    const char* what;
    std::string text;
    std::string bin;
};

TEST(HexconvExtendedReader, ImagesFromRecordsOfEveryKind) {
    const GoodCase cases[] = {
        {"records out of order, holes filled", lines({data(0x10, {1, 2}), data(0, {3}), kEnd}),
         fillThen(0, "\x03") + fillThen(15, "\x01\x02")},
        {"overlap that agrees", lines({data(0, {1, 2, 3, 4}), data(2, {3, 4, 5}), kEnd}),
         "\x01\x02\x03\x04\x05"},
        {"a record filling a hole between two others",
         lines({data(0, {1, 2}), data(4, {5, 6}), data(2, {3, 4}), kEnd}), "\x01\x02\x03\x04\x05\x06"},
        {"extended segment address", lines({data(0, {1}), segment(0x1000), data(0x0002, {7}), kEnd}),
         fillThen(0, "\x01") + fillThen(0x10001, "\x07")},
        {"extended linear address", lines({data(0, {1}), linear(0x0002), data(0x0001, {7}), kEnd}),
         fillThen(0, "\x01") + fillThen(0x20000, "\x07")},
        {"linear records go on across 64 KiB", lines({linear(1), data(0xFFFF, {1, 2}), kEnd}),
         fillThen(0x1FFFF, "\x01\x02")},
        {"without address records too", lines({data(0xFFFF, {1, 2}), kEnd}), fillThen(0xFFFF, "\x01\x02")},
        {"address records of value 0 on both sides", lines({segment(0), linear(0), data(0, {9}), kEnd}),
         "\x09"},
        {"start addresses are skipped",
         lines({data(0, {1}), hexRecord(0x03, 0, {0, 0, 1, 0}), hexRecord(0x05, 0, {0, 0, 0, 0x10}), kEnd}),
         "\x01"},
        {"empty data record", lines({data(0, {1}), data(0x100, {}), kEnd}), "\x01"},
        {"lower-case digits and end record", ":0100000011ee\n:00000001ff\n", "\x11"},
        {"end record with an address", lines({data(0, {1}), hexRecord(0x01, 0x1234, {})}), "\x01"},
        {"empty lines of every kind",
         "\r\n\n\r" + data(0, {1}) + "\n\n" + data(1, {2}) + "\r\r\n" + kEnd + "\n\r", "\x01\x02"},
        {"end record without a line end", data(0, {1}) + "\r\n" + kEnd, "\x01"},
        {"lines after the end record", lines({data(0, {1}), kEnd, "garbage", data(0, {2})}), "\x01"},
        {"end record alone", kEnd, ""},
    };
    for (const auto& c : cases) {
        const TExtendedHexResult r = extendedHexToBin(c.text, 0xFF);
        EXPECT_EQ(r.Fault, F::efNone) << c.what << " (line " << r.Line << ")";
        EXPECT_EQ(r.BIN, c.bin) << c.what;
        expectSameInPieces(c.text, r, c.what);
    }
}

TEST(HexconvExtendedReader, HolesTakeTheFillByte) {
    const TExtendedHexResult r = extendedHexToBin(lines({data(3, {1}), kEnd}), 0x00);
    EXPECT_EQ(r.BIN, std::string("\0\0\0\x01", 4));
}

// What a summary of the file takes besides the image: the runs that records wrote (a hole filled
// later by a record going back joins two runs), the record types, the start addresses.
TEST(HexconvExtendedReader, RangesTypesAndStartAddresses) {
    const std::string text =
        lines({data(0x10, {1, 2}), linear(1), data(0, {3}), hexRecord(0x05, 0, {0, 0, 1, 0}), linear(0),
               data(0x04, {4, 5}), data(0x12, {6}), data(0x0E, {7, 8}),
               hexRecord(0x03, 0, {0x12, 0x34, 0, 0x10}), kEnd});
    const TExtendedHexResult r = extendedHexToBin(text, 0xFF);
    ASSERT_EQ(r.Fault, F::efNone);
    const TDataRanges all = dataRanges(r, 3);
    ASSERT_EQ(all.First.size(), 3u);
    EXPECT_EQ(all.Count, 3u);
    EXPECT_EQ(all.Bytes, 2u + 5u + 1u);
    EXPECT_EQ(all.First[0].First, 0x04u);
    EXPECT_EQ(all.First[0].Last, 0x05u);
    EXPECT_EQ(all.First[1].First, 0x0Eu);
    EXPECT_EQ(all.First[1].Last, 0x12u);
    EXPECT_EQ(all.First[2].First, 0x10000u);
    EXPECT_EQ(all.First[2].Last, 0x10000u);
    const TDataRanges listed = dataRanges(r, 1);
    EXPECT_EQ(listed.First.size(), 1u);
    EXPECT_EQ(listed.Count, 3u);
    EXPECT_EQ(listed.Bytes, 8u);
    EXPECT_TRUE(holdsDataIn(r, 0x06, 0x0E));
    EXPECT_FALSE(holdsDataIn(r, 0x06, 0x0D));
    EXPECT_FALSE(holdsDataIn(r, 0x10001, 0xFFFFFF));
    EXPECT_EQ(r.TypesSeen, 0b111011u);
    EXPECT_EQ(r.StartSegment, 0x12340010u);
    EXPECT_EQ(r.StartLinear, 0x100u);

    // An image without holes needs no hole bits and is one run.
    const TExtendedHexResult whole = extendedHexToBin(lines({data(0, {1}), data(1, {2}), kEnd}), 0xFF);
    EXPECT_EQ(whole.HoleBits, nullptr);
    const TDataRanges one = dataRanges(whole, 16);
    ASSERT_EQ(one.Count, 1u);
    EXPECT_EQ(one.First[0].Last, 1u);
    EXPECT_EQ(whole.TypesSeen, 0b11u);
    EXPECT_FALSE(whole.StartLinear.has_value());
}

struct FaultCase {
    const char* what;
    std::string text;
    F fault;
    std::size_t line;
    unsigned type = 0;
};

TEST(HexconvExtendedReader, FaultsNameTheirLine) {
    const std::string good = data(0, {1, 2});
    const FaultCase cases[] = {
        {"leading blank", lines({good, " " + good}), F::efNotARecord, 2},
        {"trailing blank", lines({good, good + " "}), F::efNotARecord, 2},
        {"digits after the checksum", lines({good + "00"}), F::efNotARecord, 1},
        {"line cut short", lines({good, good.substr(0, good.size() - 1)}), F::efNotARecord, 2},
        {"colon alone", lines({":"}), F::efNotARecord, 1},
        {"no colon", lines({good.substr(1)}), F::efNotARecord, 1},
        {"non-hex digit", lines({":02000000DEAG73"}), F::efNotARecord, 1},
        {"non-hex count", lines({":G2000000DEAD73"}), F::efNotARecord, 1},
        {"wrong checksum", lines({good, ":02000000DEAD74"}), F::efBadChecksum, 2},
        {"data in the end record", lines({hexRecord(0x01, 0, {0})}), F::efBadCount, 1, 0x01},
        {"short segment address", lines({hexRecord(0x02, 0, {0x10})}), F::efBadCount, 1, 0x02},
        {"long linear address", lines({hexRecord(0x04, 0, {0, 1, 2})}), F::efBadCount, 1, 0x04},
        {"short start address", lines({hexRecord(0x03, 0, {0, 0, 0})}), F::efBadCount, 1, 0x03},
        {"short linear start address", lines({hexRecord(0x05, 0, {0})}), F::efBadCount, 1, 0x05},
        {"type 06", lines({good, hexRecord(0x06, 0, {1})}), F::efUnsupportedType, 2, 0x06},
        {"type FF", lines({hexRecord(0xFF, 0, {})}), F::efUnsupportedType, 1, 0xFF},
        {"record across the end of its segment", lines({segment(0), data(0xFFFF, {1, 2})}),
         F::efSegmentCrossed, 2},
        {"segment after linear", lines({linear(1), segment(0), data(0, {1})}), F::efMixedBases, 3},
        {"linear after segment", lines({segment(0x1000), linear(0), data(0, {1})}), F::efMixedBases, 3},
        // A lone CR, a lone LF and CR LF each end one line; LF CR ends two.
        {"line counting", "\r" + good + "\n\r\n" + good + "\n\r" + ":0", F::efNotARecord, 6},
        {"fault after good data", lines({good, good, "x"}), F::efNotARecord, 3},
        {"line longer than any record", lines({good, std::string(600, 'x'), good}), F::efNotARecord, 2},
        {"record with too many digits", lines({good, good + std::string(600, '0')}), F::efNotARecord, 2},
        // Text cut short: the line is where the reading ended.
        {"no end record", lines({good, good}), F::efNoEndRecord, 3},
        {"no end record, nor a last line end", good, F::efNoEndRecord, 1},
        {"empty lines only", "\r\n\n", F::efNoEndRecord, 3},
        {"empty text", "", F::efEmptyText, 1},
    };
    for (const auto& c : cases) {
        const TExtendedHexResult r = extendedHexToBin(c.text, 0xFF);
        EXPECT_EQ(r.Fault, c.fault) << c.what;
        EXPECT_EQ(r.Line, c.line) << c.what;
        EXPECT_EQ(r.Type, c.type) << c.what;
        EXPECT_EQ(r.BIN, "") << c.what;
        expectSameInPieces(c.text, r, c.what);
    }
}

// Text without line ends, such as a binary file, stops the reading once it is longer than any
// record, instead of piling up in memory.
TEST(HexconvExtendedReader, ReadingStopsAtALineLongerThanAnyRecord) {
    TExtendedHexReader reader(0xFF);
    int pieces = 0;
    while (reader.Feed(std::string(100, ':')) && pieces < 1000) {
        ++pieces;
    }
    EXPECT_EQ(pieces, 5);
    const TExtendedHexResult r = reader.Finish();
    EXPECT_EQ(r.Fault, F::efNotARecord);
    EXPECT_EQ(r.Line, 1u);
}

struct ConflictCase {
    const char* what;
    std::vector<std::string> records;
    std::size_t line, earlier_line;
    std::uint64_t address;
};

TEST(HexconvExtendedReader, DisagreeingOverlapsNameBothLines) {
    const ConflictCase cases[] = {
        {"plain overlap", {data(0, {1, 2, 3, 4}), data(2, {3, 9})}, 2, 1, 3},
        {"the holder is not the latest record", {data(0, {1, 2, 3, 4}), data(8, {5}), data(2, {7})}, 3, 1, 2},
        {"the holder is the second of two touching records",
         {data(0, {1, 2, 3, 4}), data(4, {5, 6, 7, 8}), data(3, {4, 5, 9})},
         3,
         2,
         5},
        {"the first of several agreeing holders",
         {data(0, {1, 2}), data(0, {1}), data(1, {2}), data(1, {3})},
         4,
         1,
         1},
        {"the same address through another base",
         {linear(1), data(0, {1}), linear(0), segment(0x1000), data(0, {2})},
         5,
         2,
         0x10000},
    };
    for (const auto& c : cases) {
        const TExtendedHexResult r = extendedHexToBin(lines(c.records), 0xFF);
        EXPECT_EQ(r.Fault, F::efConflict) << c.what;
        EXPECT_EQ(r.Line, c.line) << c.what;
        EXPECT_EQ(r.EarlierLine, c.earlier_line) << c.what;
        EXPECT_EQ(r.Address, c.address) << c.what;
        EXPECT_EQ(r.BIN, "") << c.what;
        expectSameInPieces(lines(c.records), r, c.what);
        const std::string text = lines(c.records);
        for (std::size_t size = 1; size <= 13; ++size) {
            TEarlierLineFinder finder(c.address, c.line);
            for (std::size_t at = 0; at < text.size() && finder.Feed(std::string_view(text).substr(at, size));
                 at += size) {
            }
            EXPECT_EQ(finder.Finish(), c.earlier_line) << c.what << ", pieces of " << size;
        }
    }
}

TEST(HexconvExtendedReader, SixteenMebibyteLimit) {
    const TExtendedHexResult last_byte =
        extendedHexToBin(lines({linear(0xFF), data(0xFFFF, {0x42}), kEnd}), 0x00);
    EXPECT_EQ(last_byte.Fault, F::efNone);
    ASSERT_EQ(last_byte.BIN.size(), kExtendedMaxImageSize);
    EXPECT_EQ(last_byte.BIN.back(), '\x42');

    struct Case {
        const char* what;
        std::vector<std::string> records;
        std::uint64_t address;
    };
    const Case cases[] = {
        {"record across the limit",
         {data(0, {1}), linear(0xFF), data(0xFFF0, std::vector<std::uint8_t>(32, 1))},
         0x100000F},
        {"record past the limit", {linear(0x0800), data(0x0010, {1, 2, 3, 4})}, 0x8000013},
        {"highest linear address", {linear(0xFFFF), data(0xFFFF, {1, 2})}, 0x100000000},
    };
    for (const auto& c : cases) {
        const TExtendedHexResult r = extendedHexToBin(lines(c.records), 0x00);
        EXPECT_EQ(r.Fault, F::efTooLarge) << c.what;
        EXPECT_EQ(r.Line, c.records.size()) << c.what;
        EXPECT_EQ(r.Address, c.address) << c.what;
        EXPECT_EQ(r.BIN, "") << c.what;
    }
}

}  // namespace
