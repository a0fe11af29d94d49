// Telling HEX text from binary data by the start of a file.
#include "engine/content_kind.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using K = TContentKind;

TEST(HexconvContentKind, FirstLineDecides) {
    const struct {
        std::string head;
        K kind;
    } cases[] = {
        {":00000001FF", K::ckIntelHex},
        {":0300300002337A1E\r\n", K::ckIntelHex},
        {"\r\n\n  \t:0300300002337a1e\nanything", K::ckIntelHex},  // blanks before, lower case
        {":0300300002337A1F\r\n", K::ckIntelHex},                  // a wrong checksum is damaged HEX
        {":0300300002337A\r\n", K::ckBinary},                      // shorter than its count
        {":0300300002337A1E00\r\n", K::ckBinary},                  // longer than its count
        {":0300300002337A1E \r\n", K::ckBinary},                   // a blank after it
        {":03003000023G7A1E", K::ckBinary},
        {"\x3A\x10\x00\x00", K::ckBinary},
        {"\x02\x33\x7A", K::ckBinary},
        {"", K::ckBlank},
        {" \r\n\t\n", K::ckBlank},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(contentKind(c.head), c.kind) << c.head;
    }
}

}  // namespace
