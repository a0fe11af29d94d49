// The extended mode's HEX writer: the default engine's text up to 64 KiB, address records and
// 64 KiB boundaries above it, and the piecewise output.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/extended_hex_writer.h"
#include "engine/subset_hex_converter.h"

namespace {

std::string randomImage(std::mt19937& rng, std::size_t size, char fill) {
    std::string image;
    while (image.size() < size) {
        const std::size_t run = 1 + rng() % 300;
        const bool fill_run = rng() % 2 == 0;
        for (std::size_t i = 0; i < run && image.size() < size; ++i) {
            image.push_back(fill_run ? fill : static_cast<char>(rng()));
        }
    }
    return image;
}

std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> result;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        const std::size_t end = std::min(text.find("\r\n", pos), text.size());
        result.push_back(text.substr(pos, end - pos));
        pos = end + 2;
    }
    return result;
}

TEST(HexconvExtendedWriter, UpTo64KibibytesTheTextIsTheDefaultEngines) {
    std::mt19937 rng(7);
    const std::size_t sizes[] = {1, 15, 16, 17, 0xFFFF, 0x10000};
    const std::int32_t line_lengths[] = {-3, 0, 1, 8, 16, 255, 300};
    for (int round = 0; round < 120; ++round) {
        const auto fill = static_cast<std::uint8_t>(rng());
        const std::int32_t hex_len =
            round < 7 ? line_lengths[round] : static_cast<std::int32_t>(1 + rng() % 255);
        const std::size_t size = round < 6 ? sizes[round] : 1 + rng() % 0x10000;
        const std::string image = randomImage(rng, size, static_cast<char>(fill));

        TSubsetHexConverter reference;
        reference.SetFill(fill);
        reference.SetHexLen(hex_len);
        reference.SetBIN(image);
        ASSERT_EQ(reference.Status(), TConvertStatus::csOk);
        EXPECT_EQ(extendedBinToHex(image, fill, hex_len), reference.HEX())
            << "size " << size << ", fill " << int{fill} << ", line " << hex_len;
    }
    EXPECT_EQ(extendedBinToHex("", 0xFF, 16), "") << "an empty image gives no text, as an empty file does";
}

TEST(HexconvExtendedWriter, AddressRecordsWhereTheUpperAddressChanges) {
    // 64 KiB of fill give no line and no address record; segment 1 is all fill too.
    const std::string image = std::string(0x10000, '\xFF') + std::string(0x10000, '\xFF') + "\x01\x02";
    EXPECT_EQ(extendedBinToHex(image, 0xFF, 16), ":020000040002F8\r\n:020000000102FB\r\n:00000001FF");

    const std::string both = "\x11" + std::string(0xFFFF, '\xFF') + "\x22";
    EXPECT_EQ(
        extendedBinToHex(both, 0xFF, 16),
        ":1000000011FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFEE\r\n:020000040001F9\r\n:0100000022DD\r\n:00000001FF");
}

// A placed image's chunks count from its start, its first record carries the address record it
// needs, and a chunk ends at the 64 KiB boundary as it does from address 0.
TEST(HexconvExtendedWriter, ImagePlacedAtAnAddress) {
    EXPECT_EQ(extendedBinToHex("\x01\x02\x03", 0xFF, 16, 0x30), ":03003000010203C7\r\n:00000001FF");
    EXPECT_EQ(extendedBinToHex("\x01\x02\x03", 0xFF, 2, 0x2FFFF),
              ":020000040002F8\r\n:01FFFF000100\r\n:020000040003F7\r\n:020000000203F9\r\n:00000001FF");
    // Leading fill gives no line.
    EXPECT_EQ(extendedBinToHex(std::string(16, '\xFF') + "\x5A", 0xFF, 16, 0x100),
              ":010110005A94\r\n:00000001FF");
}

TEST(HexconvExtendedWriter, NoRecordCrossesA64KibibyteBoundary) {
    std::mt19937 rng(11);
    // 255 does not divide 64 KiB: the chunk at FFFF is cut to one byte by the boundary.
    std::string image = randomImage(rng, 0x30000 + 77, '\xFF');
    image[0xFFFF] = '\x5A';
    image[0x10000] = '\x01';
    image[0x1FFFF] = '\xFF';
    const std::string text = extendedBinToHex(image, 0xFF, 255);
    EXPECT_NE(text.find(":01FFFF005AA7\r\n:020000040001F9\r\n"), std::string::npos);
    EXPECT_EQ(text.find(":01FFFF00FF"), std::string::npos)
        << "a short chunk of fill at a boundary is left out";

    unsigned upper = 0;
    for (const std::string& line : splitLines(text)) {
        const unsigned count = std::stoul(line.substr(1, 2), nullptr, 16);
        const unsigned offset = std::stoul(line.substr(3, 4), nullptr, 16);
        const std::string type = line.substr(7, 2);
        if (type == "04") {
            const unsigned next = std::stoul(line.substr(9, 4), nullptr, 16);
            EXPECT_NE(next, upper) << line;
            upper = next;
        } else if (type == "00") {
            EXPECT_LE(offset + count, 0x10000u) << line;
        } else {
            EXPECT_EQ(line, ":00000001FF");
        }
    }
    EXPECT_EQ(upper, 3u);
}

TEST(HexconvExtendedWriter, PiecesMakeTheWholeText) {
    std::mt19937 rng(5);
    const std::string image = randomImage(rng, 0x50000, '\x00');
    TExtendedHexWriter writer(image, 0x00, 32);
    std::string joined;
    int pieces = 0;
    for (std::string_view piece = writer.Next(); !piece.empty(); piece = writer.Next()) {
        joined.append(piece);
        ++pieces;
    }
    EXPECT_GT(pieces, 1);
    EXPECT_EQ(joined, extendedBinToHex(image, 0x00, 32));
    EXPECT_TRUE(writer.Next().empty());

    TExtendedHexWriter empty("", 0xFF, 16);
    EXPECT_TRUE(empty.Next().empty());
}

// An image that comes from a source in pieces of any size, each in memory that the next one
// overwrites, gives the text of the whole image: chunks that span pieces are put together, and a
// short chunk of fill is left out at a 64 KiB boundary but written at the end of the image.
TEST(HexconvExtendedWriter, ImageFromASourceInPiecesOfAnySize) {
    std::mt19937 rng(11);
    std::string ends_at_boundary = randomImage(rng, 0x20000, '\xFF');
    ends_at_boundary[0xFFFF] = '\xFF';
    ends_at_boundary[0x1FFFF] = '\xFF';
    const std::string images[] = {ends_at_boundary, randomImage(rng, 0x20003, '\xFF')};
    const std::size_t piece_sizes[] = {1, 2, 7, 254, 255, 256, 4096, 0xFFFF, 0x10000, 0x10001};
    for (const std::string& image : images) {
        for (const std::int32_t hex_len : {255, 16, 7}) {
            const std::string whole = extendedBinToHex(image, 0xFF, hex_len);
            for (const std::size_t piece_size : piece_sizes) {
                std::size_t at = 0;
                std::string piece;
                TExtendedHexWriter writer(
                    [&] {
                        piece.assign(image, at, piece_size);
                        at += piece.size();
                        return std::string_view(piece);
                    },
                    0xFF, hex_len);
                std::string text;
                for (std::string_view part = writer.Next(); !part.empty(); part = writer.Next()) {
                    text.append(part);
                }
                EXPECT_TRUE(text == whole)
                    << image.size() << " bytes, lines of " << hex_len << ", pieces of " << piece_size;
            }
        }
    }
}

TEST(HexconvExtendedWriter, SixteenMebibytesEndWithUpperAddressFF) {
    const std::string image(0x1000000, '\xA5');
    const std::string text = extendedBinToHex(image, 0xFF, 16);
    EXPECT_NE(text.find(":0200000400FFFB\r\n:10000000A5A5"), std::string::npos);
    EXPECT_TRUE(text.ends_with(":10FFF000A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5A5B1\r\n:00000001FF"))
        << text.substr(text.size() - 80);
}

}  // namespace
