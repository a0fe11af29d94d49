#include "boot/boot_words.h"

#include <gtest/gtest.h>

#include "boot/new_boot_image.h"
#include "boot_image.h"
#include "hex_record.h"
#include "temp_dir.h"
#include "test_bytes.h"
#include "thrown_message.h"

namespace {

using test_support::Bytes;

TEST(BootWords, IdsAndConfigurationWords) {
    const auto ids = parseIds("0925:3881");
    ASSERT_TRUE(ids);
    EXPECT_EQ(ids->vid, 0x0925);
    EXPECT_EQ(ids->pid, 0x3881);
    EXPECT_FALSE(ids->did);
    const auto with_did = parseIds("04b4:8613:A001");
    ASSERT_TRUE(with_did);
    EXPECT_EQ(with_did->did, 0xA001);
    for (const char* bad : {"", "0925", "925:3881", "0925:3881:", "0925:3881:1", "0925:38811", "0925-3881",
                            "0925:3881:0000:0", "+925:3881", "g925:3881"}) {
        EXPECT_FALSE(parseIds(bad)) << bad;
    }
    EXPECT_EQ(parseConfigWords("none"), 0x00);
    EXPECT_EQ(parseConfigWords("400kHz"), 0x01);
    EXPECT_EQ(parseConfigWords("disconnect,400kHz"), 0x41);
    for (const char* bad : {"", "400khz", "400kHz,", ",disconnect", "400kHz,400kHz", "none,400kHz", "fast"}) {
        EXPECT_FALSE(parseConfigWords(bad)) << bad;
    }
}

Bytes part(const Bytes& head, std::size_t size = 16384) {
    Bytes bytes(size, 0xFF);
    std::copy(head.begin(), head.end(), bytes.begin());
    return bytes;
}

TEST(BootWords, NewIdsKeepWhatTheyDoNotName) {
    const Bytes c2 =
        part(fx2boot::encodeC2({0x0925, 0x3881, 0x0102}, 0x41,
                               std::vector<fx2boot::FirmwareSegment>{{0, test_support::pattern(900, 1)}}));
    const Bytes changed = contentsWithIds(c2, {0x2A0E, 0x0021, std::nullopt, std::nullopt});
    EXPECT_EQ(Bytes(changed.begin(), changed.begin() + 8),
              (Bytes{0xC2, 0x0E, 0x2A, 0x21, 0x00, 0x02, 0x01, 0x41}));
    EXPECT_EQ(Bytes(changed.begin() + 8, changed.end()), Bytes(c2.begin() + 8, c2.end()));
    const Bytes fresh = contentsWithIds(part({}, 256), {0x0925, 0x3881, std::nullopt, 0x01});
    EXPECT_EQ(fresh, part({0xC0, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x01}, 256));
}

TEST(BootWords, C2ImageHoldsWhatTheFirmwareFileGives) {
    test_support::TempDir dir;
    // A jump at 0 and code at 0x0100, as sdcc leaves the space between them out of its file.
    dir.write("fw.hex", test_support::hexRecord(0, 0x0000, {0x02, 0x01, 0x00}) + "\n" +
                            test_support::hexRecord(0, 0x0100, {0xFF, 0x80, 0xFE}) + "\n:00000001FF\n");
    const Bytes contents = c2ContentsFromFirmware(
        (dir / "fw.hex").string().c_str(), RunFolder::workingDirectory(), {0x0925, 0x3881, {}, {}}, 256);
    EXPECT_EQ(contents, part({0xC2, 0x25, 0x09, 0x81, 0x38, 0x00, 0x00, 0x00,  //
                              0x00, 0x03, 0x00, 0x00, 0x02, 0x01, 0x00,        //
                              0x00, 0x03, 0x01, 0x00, 0xFF, 0x80, 0xFE,        //
                              0x80, 0x01, 0xE6, 0x00, 0x00},
                             256));
    dir.write("big.hex", test_support::hexRecord(0, 0x0000, Bytes(250, 0x00)) + "\n:00000001FF\n");
    EXPECT_EQ(
        thrownMessage([&] {
            c2ContentsFromFirmware((dir / "big.hex").string().c_str(), RunFolder::workingDirectory(),
                                   {0x0925, 0x3881, {}, {}}, 256);
        }),
        // An error line keeps at most 99 characters, which a long temporary folder reaches.
        ("The C2 image of '" + (dir / "big.hex").string() + "' takes 267 bytes, more than the part's 256")
            .substr(0, 99));
}

}  // namespace
