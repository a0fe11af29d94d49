// The part finder on its own: probe answers made from a model of each part (the width it
// answers, its size, whether it decodes its address pins), the finding compared with the part.
#include "procedures/part_finder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "error/vantrel_error.h"
#include "test_bytes.h"

namespace {

using test_support::Bytes;
using test_support::pattern;

// A part as the probe meets it: our firmware answers 0xCD for a block that nobody acknowledges.
struct PartModel {
    // The address width that the part answers to; the probe takes it over and reads its blocks
    // accordingly.
    EepromRequest access;
    uint32_t size;
    bool decoded;
    // Must hold at least `size` bytes, since at() takes its index modulo the size.
    Bytes contents;

    // Folds an address the way a mirroring part does. With 128 bytes and pins ignored, address 300
    // reads contents[44]. With pins decoded, address 200 still mirrors to 72, as it lies in the
    // part's one block, while 256 and above read 0xCD. A decoded part of 512 bytes answers up to
    // 511.
    uint8_t at(uint32_t address) const {
        // A small part that decodes its pins answers only its own blocks of 256 bytes.
        if (decoded && address >= std::max<uint32_t>(size, 256)) return 0xCD;
        return contents[address % size];
    }
};

// Fills the blocks that the finder itself asks for, so the model follows any change in the probe
// addresses. Blocks past the end of the part go through at() and hold its mirror or 0xCD, which is
// what the finder has to tell apart.
PartProbe probeOf(const PartModel& part) {
    PartProbe probe{part.access, {}, 0};
    for (const uint32_t address : probeAddresses(part.access)) {
        EepromBlock& block = probe.blocks[address];
        for (uint32_t i = 0; i < block.size(); i++) block[i] = part.at(address + i);
    }
    return probe;
}

PartModel small(uint32_t size, bool decoded, Bytes contents) {
    return {EepromRequest_Small, size, decoded, std::move(contents)};
}
// A two-byte part is modelled without pin decoding, so it mirrors through the whole address range.
PartModel large(uint32_t size, Bytes contents) {
    return {EepromRequest_Large, size, false, std::move(contents)};
}

// Joins message and advice with a line feed so that one string covers both, and gives an empty
// string when the action passes. Errors of another type are not caught and fail the test.
std::string thrown(const std::function<void()>& action) {
    try {
        action();
    } catch (const VantrelError& error) {
        return std::string(error.what()) + "\n" + error.advice();
    }
    return "";
}

TEST(PartFinder, NamesThePartOrTheSetItCannotTellApart) {
    Bytes boot_then_blank(8192, 0xFF);
    // Only the first 16 bytes are not blank, so the mirror shows at multiples of the part's size
    // and nowhere else.
    for (size_t i = 0; i < 16; i++) boot_then_blank[i] = static_cast<uint8_t>(0xC2 + i);
    // A size is named only where the contents prove it. A pattern that comes back at 256 gives one
    // part, and two parts of equal size and address width stay together, as with 24LC128 and
    // M24128. A blank part looks the same at any size, so the whole range is listed, unless the
    // addresses from 256 on go unanswered: that leaves 24LC01 and 24LC02.
    const struct {
        const char* name;
        PartModel part;
        std::string line;
    } cases[] = {
        {"24LC01, pins ignored", small(128, false, pattern(128, 1)),
         "EEPROM found: 24LC01 (128 bytes, one-byte address)"},
        {"24LC01, pins decoded", small(128, true, pattern(128, 1)),
         "EEPROM found: 24LC01 (128 bytes, one-byte address)"},
        {"24LC02, pins ignored", small(256, false, pattern(256, 1)),
         "EEPROM found: 24LC02 (256 bytes, one-byte address)"},
        {"24LC04, pins decoded", small(512, true, pattern(512, 1)),
         "EEPROM found: 24LC04 (512 bytes, one-byte address)"},
        {"24LC16: nothing mirrors below the largest", small(2048, false, pattern(2048, 1)),
         "EEPROM found: 24LC16 (2048 bytes, one-byte address)"},
        {"24LC64", large(8192, pattern(8192, 1)), "EEPROM found: 24LC64 (8192 bytes, two-byte address)"},
        {"24LC128 and M24128 are the same to the bus", large(16384, pattern(16384, 1)),
         "EEPROM found: 24LC128 or M24128 (16384 bytes, two-byte address)"},
        {"24LC512", large(65536, pattern(65536, 1)), "EEPROM found: 24LC512 (65536 bytes, two-byte address)"},
        {"a boot record and blank after it mirrors at the start", large(8192, boot_then_blank),
         "EEPROM found: 24LC64 (8192 bytes, two-byte address)"},
        {"blank, pins ignored", small(256, false, Bytes(256, 0xFF)),
         "EEPROM found: 24LC01, 24LC02, 24LC04, 24LC08 or 24LC16 (128 to 2048 bytes, one-byte address); a "
         "blank part mirrors nothing, so its size cannot be told"},
        {"blank, pins decoded: nothing answers past the first block", small(256, true, Bytes(256, 0xFF)),
         "EEPROM found: 24LC01 or 24LC02 (128 to 256 bytes, one-byte address); a blank part mirrors nothing, "
         "so its size cannot be told"},
        {"blank large part", large(16384, Bytes(16384, 0xFF)),
         "EEPROM found: 24LC32, 24LC64, 24LC128, M24128, 24LC256 or 24LC512 (4096 to 65536 bytes, two-byte "
         "address); a blank part mirrors nothing, so its size cannot be told"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PartFinding finding = findPart(probeOf(c.part));
        EXPECT_EQ(foundLine(finding), c.line);
        // True for the one-byte parts in this table and false for the two-byte ones, whatever was
        // found about the size.
        EXPECT_EQ(finding.whole, c.part.access == EepromRequest_Small);
    }
    EXPECT_EQ(foundLine(findPart(PartProbe{})), "EEPROM found: none");
}

TEST(PartFinder, ATypeThatThePartRulesOutIsRefusedNamingWhatFits) {
    // The same 256-byte part twice, once mirroring and once silent past its block. Both are found
    // to be a 24LC02, but the reason given against a larger type differs.
    const PartFinding ignored = findPart(probeOf(small(256, false, pattern(256, 1))));
    const PartFinding decoded = findPart(probeOf(small(256, true, pattern(256, 1))));
    const PartFinding blank = findPart(probeOf(small(256, true, Bytes(256, 0xFF))));
    const PartFinding big = findPart(probeOf(large(16384, pattern(16384, 1))));
    const std::string nothing = "; nothing was saved or written";
    const struct {
        // A reference, so the findings above must outlive the table; they are named objects and
        // not temporaries for that reason.
        const PartFinding& finding;
        const char* type;
        // Empty where the type is accepted. That covers types the finding merely leaves possible:
        // the blank part could be a 24LC01, and M24128 is as good a name as 24LC128 for the
        // 16384-byte part.
        std::string refusal;
    } cases[] = {
        {ignored, "24LC02", ""},
        {ignored, "24LC04",
         "EEPROM reads as a 24LC02 (256 bytes), not a 24LC04: give -t 24LC02\n"
         "Hint: its contents repeat every 256 bytes, as a smaller part's do" +
             nothing},
        {decoded, "24LC04",
         "EEPROM reads as a 24LC02 (256 bytes), not a 24LC04: give -t 24LC02\n"
         "Hint: no part answers past its first 256 bytes" +
             nothing},
        {ignored, "24LC01",
         "EEPROM reads as a 24LC02 (256 bytes), not a 24LC01: give -t 24LC02\n"
         "Hint: its contents do not repeat every 128 bytes, as a 24LC01's would" +
             nothing},
        {ignored, "24LC128",
         "EEPROM reads as a 24LC02 (256 bytes), not a 24LC128: give -t 24LC02\n"
         "Hint: it answers one-byte addresses, where a 24LC128 takes two-byte ones" +
             nothing},
        {blank, "24LC01", ""},
        {blank, "24LC04",
         "EEPROM reads as at most 256 bytes, not a 24LC04: give -t 24LC01 or 24LC02\n"
         "Hint: no part answers past its first 256 bytes" +
             nothing},
        {big, "M24128", ""},
        {big, "24LC64",
         "EEPROM reads as a 24LC128 or M24128 (16384 bytes), not a 24LC64: give -t 24LC128 or M24128\n"
         "Hint: its contents do not repeat every 8192 bytes, as a 24LC64's would" +
             nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The looked-up type is dereferenced without a check, so the table may only hold names
        // that getEepromType knows.
        EXPECT_EQ(thrown([&] { refuseDisagreeingType(c.finding, *getEepromType(c.type)); }), c.refusal);
    }
    // Without a part there is nothing to disagree with: the read that follows says what is wrong.
    EXPECT_EQ(thrown([] { refuseDisagreeingType(PartFinding{}, *getEepromType("24LC02")); }), "");
}

// A firmware that does not identify itself is not probed: the read through the type is the probe.
TEST(PartFinder, TheReadThroughATypeIsAProbeOfItsSize) {
    const PartModel part = small(256, false, pattern(256, 1));
    // The size of a 24LC04, twice that of the part, so the second half of the read repeats the
    // first and gives the real size away.
    Bytes read(512);
    for (uint32_t i = 0; i < read.size(); i++) read[i] = part.at(i);
    const PartFinding finding = findPart(readProbe(read, EepromRequest_Small));
    EXPECT_EQ(foundLine(finding), "EEPROM found: 24LC02 (256 bytes, one-byte address)");
    // An image that repeats at the part's size leaves the part holding it, written through any type.
    Bytes repeating(512);
    // Repeats every 256 bytes, so both halves put the same data into the 256-byte part and the
    // larger type does no harm.
    for (uint32_t i = 0; i < repeating.size(); i++) repeating[i] = static_cast<uint8_t>(i % 256);
    EXPECT_EQ(thrown([&] { refuseDisagreeingType(finding, *getEepromType("24LC04"), repeating); }), "");
    // The second image differs between its halves, so one would overwrite the other. Only the fact
    // of a refusal is checked here, not its wording.
    EXPECT_NE(thrown([&] { refuseDisagreeingType(finding, *getEepromType("24LC04"), pattern(512, 2)); }), "");
    // Through a type no larger than the part, nothing larger can show.
    EXPECT_EQ(foundLine(findPart(readProbe(Bytes(read.begin(), read.begin() + 128), EepromRequest_Small))),
              "EEPROM found: 24LC01 (128 bytes, one-byte address)");
}

TEST(PartFinder, ABlankPartIsReadWholeAndProgrammedOnlyWhereItsSizeCannotMatter) {
    // Both are blank, but they are treated differently below: the one-byte part may still take a
    // small image, the two-byte part takes none.
    const PartFinding small_blank = findPart(probeOf(small(256, false, Bytes(256, 0xFF))));
    const PartFinding large_blank = findPart(probeOf(large(8192, Bytes(8192, 0xFF))));
    const PartFinding found = findPart(probeOf(small(256, false, pattern(256, 1))));
    // A blank part is read through the largest type that it could be, so nothing it may hold is
    // missed. Once the size is known, that type is used.
    EXPECT_STREQ(typeToRead(small_blank).name, "24LC16");
    EXPECT_STREQ(typeToRead(large_blank).name, "24LC512");
    EXPECT_STREQ(typeToRead(found).name, "24LC02");
    // 128 bytes fit even the smallest candidate, so the unknown size cannot matter.
    EXPECT_STREQ(typeToProgram(small_blank, 128).name, "24LC01");
    EXPECT_STREQ(typeToProgram(found, 256).name, "24LC02");
    // 200 bytes exceed the smallest candidate. The advice leaves out 24LC01, which could not hold
    // the image, and lists the four types that could.
    EXPECT_EQ(thrown([&] { typeToProgram(small_blank, 200); }),
              "EEPROM size cannot be told: give -t 24LC02, 24LC04, 24LC08 or 24LC16\n"
              "Hint: the part reads blank and the image is larger than its smallest fit (128 bytes); nothing "
              "was saved or written");
    // Only the start and the candidate sizes of a large part are read: what lies between is unknown.
    EXPECT_EQ(thrown([&] { typeToProgram(large_blank, 16); }),
              "EEPROM size cannot be told: give -t 24LC32, 24LC64, 24LC128, M24128, 24LC256 or 24LC512\n"
              "Hint: the part reads blank where its size would show; nothing was saved or written");
}

}  // namespace
