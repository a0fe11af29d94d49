// One table of Intel HEX inputs, run against the three readers of the project: vantrel's
// (HexImage), hexconv's default subset converter and hexconv's extended mode (-x). The tools
// share no code and each keeps its own documented rules, so where they differ the row says why.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "engine/extended_hex_reader.h"
#include "engine/subset_hex_converter.h"
#include "error/vantrel_error.h"
#include "hex_record.h"
#include "image/hex_image.h"
#include "temp_dir.h"
#include "test_bytes.h"

namespace {

using test_support::Bytes;

// vantrel's images are at most 16 KiB; a larger maximum lets the rows show where its reader puts
// bytes above 64 KiB.
constexpr uint32_t VANTREL_MAX_SIZE = 0x20000;
// Given to all three readers and used by image() for the gaps, so a hole compares equal whichever
// reader filled it.
constexpr uint8_t FILL = 0xFF;

// What a reader made of the text: the image from address 0 to its highest byte, or an error.
struct Outcome {
    std::string error;  // vantrel's message (%s: the file's path), or the name of the status or fault
    // Empty when error is set. With both empty the outcome is an image of no bytes, which is a
    // success.
    std::string bin;

    // Compares the error text as well, so a refusal for the wrong reason fails the row.
    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Outcome.
// Without it a mismatch would be printed as raw bytes.
void PrintTo(const Outcome& o, std::ostream* os) {
    if (!o.error.empty()) {
        *os << "error \"" << o.error << "\"";
    } else {
        // The first and the last few bytes: enough to tell images apart, short enough to read.
        const auto head = static_cast<std::ptrdiff_t>(std::min<size_t>(o.bin.size(), 24));
        // An image of up to 8 bytes is shown twice, as head and as tail; the limits keep both
        // iterators inside the string.
        const auto tail = static_cast<std::ptrdiff_t>(std::min<size_t>(o.bin.size(), 8));
        *os << o.bin.size()
            << " bytes: " << test_support::hexDigits(Bytes(o.bin.begin(), o.bin.begin() + head)) << " ... "
            << test_support::hexDigits(Bytes(o.bin.end() - tail, o.bin.end()));
    }
}

Outcome fails(std::string error) {
    return {std::move(error), {}};
}

// An image of these runs of bytes at their addresses, the fill byte between them.
Outcome image(const std::vector<std::pair<uint32_t, Bytes>>& runs) {
    // Runs may come in any order, and a later run overwrites an earlier one. With {0x11} at 0 and
    // {0x5A} at 0x10002 the string grows to 1 byte, then to 0x10003, and the 0x10001 bytes between
    // hold the fill byte.
    std::string bin;
    for (const auto& [address, bytes] : runs) {
        if (bin.size() < address + bytes.size()) bin.resize(address + bytes.size(), static_cast<char>(FILL));
        for (size_t i = 0; i < bytes.size(); i++) bin[address + i] = static_cast<char>(bytes[i]);
    }
    return {{}, bin};
}

// The rows name a status by these strings. There is no default label, so a compiler that warns
// about unhandled enumerators points to a new one; until it is added here it shows as a question
// mark.
const char* subsetStatusName(TConvertStatus status) {
    switch (status) {
        case TConvertStatus::csOk:
            return "csOk";
        case TConvertStatus::csInvalidSymbol:
            return "csInvalidSymbol";
        case TConvertStatus::csInvalidCRC:
            return "csInvalidCRC";
        case TConvertStatus::csUnsupportedRec:
            return "csUnsupportedRec";
        case TConvertStatus::csNoTerminator:
            return "csNoTerminator";
        case TConvertStatus::csTooLarge:
            return "csTooLarge";
    }
    return "?";
}

const char* extendedFaultName(TExtendedFault fault) {
    switch (fault) {
        case TExtendedFault::efNone:
            return "efNone";
        case TExtendedFault::efNotARecord:
            return "efNotARecord";
        case TExtendedFault::efBadChecksum:
            return "efBadChecksum";
        case TExtendedFault::efBadCount:
            return "efBadCount";
        case TExtendedFault::efUnsupportedType:
            return "efUnsupportedType";
        case TExtendedFault::efConflict:
            return "efConflict";
        case TExtendedFault::efSegmentCrossed:
            return "efSegmentCrossed";
        case TExtendedFault::efMixedBases:
            return "efMixedBases";
        case TExtendedFault::efTooLarge:
            return "efTooLarge";
        case TExtendedFault::efNoEndRecord:
            return "efNoEndRecord";
        case TExtendedFault::efEmptyText:
            return "efEmptyText";
    }
    return "?";
}

// This reader takes a file name and not a text, so the text goes through a file in a temporary
// directory, which lives until the function returns. Errors come as exceptions and are turned into
// an Outcome; other exception types pass through and fail the test.
Outcome readWithVantrel(const std::string& text) {
    test_support::TempDir dir;
    dir.write("in.hex", text);
    const std::string path = (dir / "in.hex").string();
    HexImage loaded(VANTREL_MAX_SIZE, FILL);
    try {
        loaded.loadHexFile(path.c_str(), RunFolder::workingDirectory());
    } catch (const VantrelError& e) {
        std::string error = e.what();
        // The path differs from run to run, so it is put back to the %s of the table. Messages
        // without the path, such as the one about text after the checksum, stay as they are.
        if (const auto at = error.find(path); at != std::string::npos) error.replace(at, path.size(), "%s");
        return fails(error);
    }
    // The length is given because an image may hold zero bytes, which would end a C string.
    return {{}, std::string(reinterpret_cast<const char*>(loaded.toArray()), loaded.getSize())};
}

Outcome readWithSubsetConverter(const std::string& text) {
    TSubsetHexConverter converter;
    converter.SetFill(FILL);
    converter.SetHEX(text);
    if (converter.Status() != TConvertStatus::csOk) return fails(subsetStatusName(converter.Status()));
    return {{}, converter.BIN()};
}

// Here the fault comes back in the result beside the image; a faulty result's BIN is dropped, so a
// refusal carries no bytes into the comparison.
Outcome readWithExtendedReader(const std::string& text) {
    const TExtendedHexResult result = extendedHexToBin(text, FILL);
    if (result.Fault != TExtendedFault::efNone) return fails(extendedFaultName(result.Fault));
    return {{}, std::string(result.BIN)};
}

// The rows fill this by position, so the order of the three outcomes matters: exchanging subset
// and extended would still compile.
struct Row {
    const char* name;
    std::string text;
    Outcome vantrel;
    Outcome subset;    // hexconv's default mode
    Outcome extended;  // hexconv -x
    // Why the readers differ; empty where they agree.
    const char* why = "";
};

void PrintTo(const Row& row, std::ostream* os) {
    *os << row.name;
}

// Ends a record with a single LF, which withoutLineEnd relies on and the line end rows replace
// with CR or CR LF.
std::string line(uint8_t type, uint16_t address, const Bytes& bytes) {
    return test_support::hexRecord(type, address, bytes) + "\n";
}
std::string data(uint16_t address, const Bytes& bytes) {
    return line(0x00, address, bytes);
}
// The value counts in units of 16 bytes: segment(0x0010) moves the following data by 0x100.
std::string segment(uint16_t paragraph) {
    return line(0x02, 0, {static_cast<uint8_t>(paragraph >> 8), static_cast<uint8_t>(paragraph)});
}
// The value is the upper half of a 32-bit address: linear(0x0001) moves the following data by
// 0x10000.
std::string linear(uint16_t upper) {
    return line(0x04, 0, {static_cast<uint8_t>(upper >> 8), static_cast<uint8_t>(upper)});
}
// The checksum makes the record's bytes sum to 0 modulo 256: 01 + FF.
const std::string END = ":00000001FF\n";

// The rules that set the readers apart, as each one documents them.
const char* const SUBSET_IN_ORDER =
    "hexconv's default mode reads its subset: data records in rising address order, no overlap";
const char* const SUBSET_DATA_ONLY = "hexconv's default mode reads data records (00) and the end record only";
const char* const SUBSET_AFTER_CHECKSUM =
    "hexconv's default mode does not look past a record's checksum; the other two refuse what is there";

// A record line has 11 characters besides its data digits, so 94 bytes give 199 characters, 200
// give 411, and 255, the most a one-byte count can state, give 521. SecondRecordAfterColumn199
// builds on the first of these.
const Bytes B94 = test_support::pattern(94, 1);
const Bytes B200 = test_support::pattern(200, 2);
const Bytes B255 = test_support::pattern(255, 3);

// Takes off exactly one character, so that text can be put directly behind the checksum.
std::string withoutLineEnd(const std::string& record_line) {
    return record_line.substr(0, record_line.size() - 1);
}

// Must follow END, B94, B200 and B255, as these objects are initialised in the order of their
// definitions. Four bytes at 0xFFFE end at 0x10001: after a segment base that is refused, but with
// a linear base or none the data runs on. A change of base kind is refused while the earlier base
// is not zero, even when the new one is zero: segment(0x1000) then linear(0) fails, while a
// segment(0) in between clears the way. Rows in which all three refuse leave why empty, though the
// errors differ.
const Row ROWS[] = {
    {"RecordsInOrder", data(0, {1, 2}) + data(2, {3}) + END, image({{0, {1, 2, 3}}}), image({{0, {1, 2, 3}}}),
     image({{0, {1, 2, 3}}})},
    {"RecordsOutOfOrder", data(2, {3}) + data(0, {1, 2}) + END, image({{0, {1, 2, 3}}}),
     fails("csInvalidSymbol"), image({{0, {1, 2, 3}}}), SUBSET_IN_ORDER},
    {"OverlapThatAgrees", data(0, {1, 2, 3}) + data(1, {2, 3}) + END, image({{0, {1, 2, 3}}}),
     fails("csInvalidSymbol"), image({{0, {1, 2, 3}}}), SUBSET_IN_ORDER},
    {"OverlapThatDisagrees", data(0, {1, 2, 3}) + data(1, {9}) + END, image({{0, {1, 9, 3}}}),
     fails("csInvalidSymbol"), fails("efConflict"),
     "vantrel's reader lets a later record overwrite an earlier one, its documented rule; -x refuses, "
     "since tools differ on which record wins; the default mode reads no overlap at all"},
    {"ExtendedSegmentAddress", segment(0x0010) + data(0, {0xAA}) + END, image({{0x100, {0xAA}}}),
     fails("csUnsupportedRec"), image({{0x100, {0xAA}}}), SUBSET_DATA_ONLY},
    {"ExtendedLinearAddress", linear(0x0001) + data(2, {0x5A}) + linear(0) + data(0, {0x11}) + END,
     image({{0, {0x11}}, {0x10002, {0x5A}}}), fails("csUnsupportedRec"),
     image({{0, {0x11}}, {0x10002, {0x5A}}}), SUBSET_DATA_ONLY},
    {"StartAddressesSkipped",
     line(0x03, 0, {0x12, 0x34, 0, 0}) + data(0, {1}) + line(0x05, 0, {0, 0, 0x10, 0}) + END,
     image({{0, {1}}}), fails("csUnsupportedRec"), image({{0, {1}}}), SUBSET_DATA_ONLY},
    {"SegmentRecordCrossing64KiB", segment(0x0010) + data(0xFFFE, {1, 2, 3, 4}) + END,
     fails("Record runs past the end of its segment in hex file"), fails("csUnsupportedRec"),
     fails("efSegmentCrossed")},
    {"LinearRecordCrossing64KiB", linear(0) + data(0xFFFE, {1, 2, 3, 4}) + END,
     image({{0xFFFE, {1, 2, 3, 4}}}), fails("csUnsupportedRec"), image({{0xFFFE, {1, 2, 3, 4}}}),
     SUBSET_DATA_ONLY},
    {"PlainRecordRunningPastFFFF", data(0xFFFE, {1, 2, 3, 4}) + END, image({{0xFFFE, {1, 2, 3, 4}}}),
     image({{0xFFFE, {1, 2, 3, 4}}}), image({{0xFFFE, {1, 2, 3, 4}}})},
    {"SegmentThenLinearBase", segment(0x1000) + linear(0) + data(0, {1}) + END,
     fails("Segment and linear addresses mixed in hex file"), fails("csUnsupportedRec"),
     fails("efMixedBases")},
    {"LinearThenSegmentBase", linear(0x0001) + segment(0) + data(0, {1}) + END,
     fails("Segment and linear addresses mixed in hex file"), fails("csUnsupportedRec"),
     fails("efMixedBases")},
    {"SegmentBaseClearedBeforeLinear", segment(0x1000) + segment(0) + linear(0x0001) + data(0, {1}) + END,
     image({{0x10000, {1}}}), fails("csUnsupportedRec"), image({{0x10000, {1}}}), SUBSET_DATA_ONLY},
    {"LoneCrLineEnds", test_support::withLineEnds(data(0, {1}) + data(1, {2}) + END, "\r"),
     image({{0, {1, 2}}}), image({{0, {1, 2}}}), image({{0, {1, 2}}})},
    {"CrLfLineEnds", test_support::withLineEnds(data(0, {1}) + data(1, {2}) + END, "\r\n"),
     image({{0, {1, 2}}}), image({{0, {1, 2}}}), image({{0, {1, 2}}})},
    {"NoEndRecord", data(0, {1}), fails("No end record in hex file '%s'"), fails("csNoTerminator"),
     fails("efNoEndRecord")},
    {"EmptyText", "", fails("No end record in hex file '%s'"), image({}), fails("efEmptyText"),
     "the subset converter documents that an empty text converts to nothing (hexconv's default mode "
     "keeps that); vantrel and -x take it for a file cut short"},
    {"Record94DataBytes", data(0, B94) + END, image({{0, B94}}), image({{0, B94}}), image({{0, B94}})},
    {"Record200DataBytes", data(0, B200) + END, image({{0, B200}}), image({{0, B200}}), image({{0, B200}})},
    {"Record255DataBytes", data(0, B255) + END, image({{0, B255}}), image({{0, B255}}), image({{0, B255}})},
    {"Record255DataBytesAsLastLine", data(0, B255) + withoutLineEnd(END), image({{0, B255}}),
     image({{0, B255}}), image({{0, B255}})},
    {"TextAfterTheChecksum", withoutLineEnd(data(0, {1})) + " junk\n" + END,
     fails("Text after the checksum in hex file"), image({{0, {1}}}), fails("efNotARecord"),
     SUBSET_AFTER_CHECKSUM},
    {"HexDigitsAfterTheChecksum", withoutLineEnd(data(0, {1})) + "00\n" + END,
     fails("Text after the checksum in hex file"), image({{0, {1}}}), fails("efNotARecord"),
     SUBSET_AFTER_CHECKSUM},
    {"SecondRecordAfterTheChecksum", withoutLineEnd(data(0, {1})) + data(1, {2}) + END,
     fails("Text after the checksum in hex file"), image({{0, {1}}}), fails("efNotARecord"),
     SUBSET_AFTER_CHECKSUM},
    {"SecondRecordAfterColumn199", withoutLineEnd(data(0, B94)) + data(0x100, {2}) + END,
     fails("Text after the checksum in hex file"), image({{0, B94}}), fails("efNotARecord"),
     SUBSET_AFTER_CHECKSUM},
    // The default mode knows the end record only as the exact line :00000001FF.
    {"TextAfterTheEndRecord", data(0, {1}) + ":00000001FF x\n", fails("Text after the checksum in hex file"),
     fails("csUnsupportedRec"), fails("efNotARecord")},
    {"BlanksAfterTheChecksum", withoutLineEnd(data(0, {1})) + " \t\n" + END, image({{0, {1}}}),
     image({{0, {1}}}), fails("efNotARecord"),
     "-x takes nothing but the record on a line; vantrel's reader takes blanks around it"},
    {"BlanksBeforeTheColon", " \t" + data(0, {1}) + END, image({{0, {1}}}), fails("csInvalidSymbol"),
     fails("efNotARecord"),
     "vantrel's reader skips blanks before the ':', its documented rule; the hexconv readers take a line "
     "that begins with ':' only"},
    {"EmptyLine", data(0, {1}) + "\n" + END, fails("Expected ':' in hex file"), fails("csInvalidSymbol"),
     image({{0, {1}}}),
     "-x skips empty lines, as other tools write them; vantrel's reader and the default mode keep their "
     "documented rule that every line before the end record is a record"},
    {"LineOfBlanks", data(0, {1}) + "  \n" + END, fails("Expected ':' in hex file"), fails("csInvalidSymbol"),
     fails("efNotARecord")},
    {"LinesAfterTheEndRecord", data(0, {1}) + END + "garbage\n\n", image({{0, {1}}}), image({{0, {1}}}),
     image({{0, {1}}})},
    // vantrel's reader reads a line whole, so it bounds its length; blanks before the ':' are the
    // only way to a line this long that the others would not refuse anyway.
    {"LineLongerThanAnyRecord", std::string(2000, ' ') + data(0, {1}) + END,
     fails("Line too long in hex file"), fails("csInvalidSymbol"), fails("efNotARecord")},
};

// Holds no state; each row becomes a test of its own, which gets the row from GetParam().
class HexReaders : public testing::TestWithParam<Row> {};

TEST_P(HexReaders, ReadTheRowAsDocumented) {
    const Row& row = GetParam();
    const Outcome vantrel = readWithVantrel(row.text);
    const Outcome subset = readWithSubsetConverter(row.text);
    const Outcome extended = readWithExtendedReader(row.text);
    // EXPECT and not ASSERT, so one run shows which of the three readers departed from the row.
    EXPECT_EQ(vantrel, row.vantrel) << "vantrel";
    EXPECT_EQ(subset, row.subset) << "hexconv default";
    EXPECT_EQ(extended, row.extended) << "hexconv -x";

    // Two refusals count as the same whatever they say, since each reader has its own names for
    // its errors. Comparing bin alone would not do: in EmptyText it is empty for all three, yet
    // the subset converter succeeds.
    const auto same = [](const Outcome& a, const Outcome& b) {
        return a.error.empty() == b.error.empty() && a.bin == b.bin;
    };
    // Judged on the expected columns and not on the results, so this checks the table itself. Two
    // comparisons are enough, as readers that both match vantrel's also match each other.
    const bool agree = same(row.vantrel, row.subset) && same(row.vantrel, row.extended);
    EXPECT_EQ(agree, std::string(row.why).empty())
        << "a row where the readers differ says why, and only such a row";
}

INSTANTIATE_TEST_SUITE_P(Conformance, HexReaders, testing::ValuesIn(ROWS),
                         [](const testing::TestParamInfo<Row>& info) {
                             // GoogleTest makes this part of the test's name, so row names must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(info.param.name);
                         });

}  // namespace
