// The extended mode's Intel HEX reader: the records that other tools write (any order, extended
// segment and linear addresses, start addresses) into one image that starts at address 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/large_buffer.h"

// The extended mode's images end below this address, in both directions.
inline constexpr std::size_t kExtendedMaxImageSize = 0x1000000;

// What stopped the extended reader; every fault but efNone comes with the line it lies on.
enum class TExtendedFault : std::uint8_t {
    efNone = 0,
    // Not ':', a count, an address, a type, the data and a checksum, all in hex digits, and
    // nothing else on the line.
    efNotARecord,
    efBadChecksum,
    // A record of a known type with a byte count that the type does not have (Type tells which).
    efBadCount,
    // A record type above 05 (Type tells which).
    efUnsupportedType,
    // The line puts another value at Address than EarlierLine did.
    efConflict,
    // A data record under an extended segment address runs past the end of its 64 KiB segment;
    // readers disagree on where such bytes go (on into the next segment, or back to its start).
    efSegmentCrossed,
    // The data record's address depends on an extended segment and an extended linear address at
    // once; readers disagree on how the two combine (their sum, or the later of the two).
    efMixedBases,
    // The data record reaches Address, at or past kExtendedMaxImageSize.
    efTooLarge,
    // The text ends before its end record, as a file cut short does; Line is where the reading
    // ended (after a last line end, the line that would come next).
    efNoEndRecord,
    // There is no text at all (Line 1).
    efEmptyText,
};

struct TExtendedHexResult {
    // The image from address 0 to the highest address of any data record, holes filled; empty
    // after a fault. It lies in Memory.
    std::string_view BIN;
    std::unique_ptr<LargeBuffer> Memory;
    TExtendedFault Fault = TExtendedFault::efNone;
    // Line numbers count from 1; a line ends at CR LF, at a lone CR or at a lone LF.
    std::size_t Line = 0;
    std::size_t EarlierLine = 0;
    std::uint64_t Address = 0;
    unsigned Type = 0;

    // What the text held besides the image: bit n set for every record type n seen, and the
    // values of the start address records (CS:IP of type 03, EIP of type 05), the last of each.
    std::uint32_t TypesSeen = 0;
    std::optional<std::uint32_t> StartSegment;
    std::optional<std::uint32_t> StartLinear;
    // One bit per address below the end of BIN that no data record wrote (a hole); null when
    // there is none.
    std::unique_ptr<LargeBuffer> HoleBits;
};

// A run of addresses that data records wrote, first to last (both included).
struct TDataRange {
    std::uint64_t First = 0;
    std::uint64_t Last = 0;
};

// The runs of the result's image that data records wrote: the first few in rising order, how many
// there are and how many bytes they hold (a file of scattered bytes has millions of runs).
struct TDataRanges {
    std::vector<TDataRange> First;
    std::size_t Count = 0;
    std::uint64_t Bytes = 0;
};
TDataRanges dataRanges(const TExtendedHexResult& result, std::size_t listed);
// Whether a data record wrote any address from first to last.
bool holdsDataIn(const TExtendedHexResult& result, std::uint64_t first, std::uint64_t last);

// Reads Intel HEX text up to the end record (type 01), which must come; lines after it are not
// looked at, empty lines are skipped. Data records (00) may come in any order and may overlap
// where they agree; 02 and 04 set the base of later data records; 03 and 05 are checked and
// skipped. The text may come in pieces of any size, so that a large file need not be in memory
// whole, and the memory taken follows the image, however many records make it.
class TExtendedHexReader {
public:
    explicit TExtendedHexReader(std::uint8_t fill);
    ~TExtendedHexReader();
    TExtendedHexReader(const TExtendedHexReader&) = delete;
    TExtendedHexReader& operator=(const TExtendedHexReader&) = delete;

    // Reads the next piece of the text; false once the end record or a fault has ended the
    // reading, so that the rest of the text is not needed.
    bool Feed(std::string_view piece);

    // Reads the last line, which needs no line end, and hands out the result. A conflict's
    // EarlierLine is 0 here: finding it takes the text again (TEarlierLineFinder), which is
    // cheaper than keeping for every byte the line that put it there.
    TExtendedHexResult Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Reads the text again, in pieces as the reader does, for the first line before before_line
// whose data record holds the byte at address: the earlier line of a conflict.
class TEarlierLineFinder {
public:
    TEarlierLineFinder(std::uint64_t address, std::size_t before_line);
    ~TEarlierLineFinder();
    TEarlierLineFinder(const TEarlierLineFinder&) = delete;
    TEarlierLineFinder& operator=(const TEarlierLineFinder&) = delete;

    // False once the line is found or cannot come any more.
    bool Feed(std::string_view piece);
    // The line; 0 if there is none (the text changed between the two readings).
    std::size_t Finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The whole text at once, conflicts with their EarlierLine.
TExtendedHexResult extendedHexToBin(std::string_view text, std::uint8_t fill);
