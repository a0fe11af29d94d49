// One file's conversion in the extended mode.
#include "cli/extended_conversion.h"

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <utility>

#include "cli/console.h"
#include "cli/file_conversion.h"
#include "cli/file_io.h"
#include "engine/extended_hex_reader.h"
#include "engine/extended_hex_writer.h"
#include "engine/large_buffer.h"

namespace {

std::string hexByte(unsigned value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

std::string address(std::uint64_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "0x%06llX", static_cast<unsigned long long>(value));
    return text;
}

unsigned countOfType(unsigned type) {
    switch (type) {
        case 0x01:
            return 0;
        case 0x02:
        case 0x04:
            return 2;
        default:
            return 4;
    }
}

// What is wrong with the line, in words.
std::string faultText(const TExtendedHexResult& r) {
    switch (r.Fault) {
        case TExtendedFault::efNotARecord:
            return "not an Intel HEX record";
        case TExtendedFault::efBadChecksum:
            return "wrong checksum";
        case TExtendedFault::efBadCount:
            return "a record of type " + hexByte(r.Type) + " must hold " +
                   std::to_string(countOfType(r.Type)) + " data bytes";
        case TExtendedFault::efUnsupportedType:
            return "unsupported record type " + hexByte(r.Type);
        case TExtendedFault::efConflict:
            // The earlier line is unknown only if the input could not be read twice (a pipe) or
            // changed in between.
            return "the byte at address " + address(r.Address) + " differs from the one that " +
                   (r.EarlierLine != 0 ? "line " + std::to_string(r.EarlierLine)
                                       : std::string("an earlier line")) +
                   " put there";
        case TExtendedFault::efSegmentCrossed:
            return "the data record runs past the end of the 64 KiB segment of its extended segment address";
        case TExtendedFault::efMixedBases:
            return "the data record's address depends on an extended segment and an extended linear address "
                   "at once";
        case TExtendedFault::efTooLarge:
            return "address " + address(r.Address) + " is at or past the 16 MiB limit of -x (0x1000000)";
        case TExtendedFault::efNoEndRecord:
        case TExtendedFault::efEmptyText:
        case TExtendedFault::efNone:
            break;
    }
    return {};
}

std::string faultMessage(const std::string& name, const TExtendedHexResult& r) {
    switch (r.Fault) {
        case TExtendedFault::efEmptyText:
            return "Input hex file " + inQuotes(name) + " is empty";
        case TExtendedFault::efNoEndRecord:
            return "Input hex file " + inQuotes(name) + " ends without an end record (type 01)";
        default:
            return "Input hex file " + inQuotes(name) + ", line " + std::to_string(r.Line) + ": " +
                   faultText(r);
    }
}

// A conflict is rare enough to read the file again for the earlier line, rather than keep where
// every byte came from. Only a regular file can be read again; for others the line stays unknown.
std::size_t earlierLine(const InputFile& input, const TExtendedHexResult& r) {
    TEarlierLineFinder finder(r.Address, r.Line);
    if (!rewind(input) ||
        readFileInPieces(input, [&finder](std::string_view piece) { return finder.Feed(piece); })) {
        return 0;
    }
    return finder.Finish();
}

}  // namespace

TExtendedHexResult readExtendedHexFile(const std::string& name, const InputFile& input, std::uint8_t fill) {
    TExtendedHexReader reader(fill);
    if (const auto failure =
            readFileInPieces(input, [&reader](std::string_view piece) { return reader.Feed(piece); })) {
        fatalFileError(*failure);
    }
    TExtendedHexResult result = reader.Finish();
    if (result.Fault == TExtendedFault::efConflict) {
        result.EarlierLine = earlierLine(input, result);
    }
    if (result.Fault != TExtendedFault::efNone) {
        fatalError(faultMessage(name, result), result.Fault == TExtendedFault::efUnsupportedType
                                                   ? ExitCode_UnsupportedRecord
                                                   : ExitCode_ConversionFailure);
    }
    return result;
}

void convertExtendedHexFile(const std::string& name, const InputFile& input, const Settings& settings) {
    const TExtendedHexResult result = readExtendedHexFile(name, input, settings.FillByte);
    // An empty build output, or the end record alone, is no image: written as one, it would
    // erase what it is programmed over.
    if (result.BIN.empty()) {
        fatalError("Input hex file " + inQuotes(name) + " holds no data records", ExitCode_ConversionFailure);
    }
    if (!settings.KeepRange) {
        writeOutputOrFail(settings.OutName, result.BIN);
        return;
    }
    const Settings::AddressRange range = *settings.KeepRange;
    if (!holdsDataIn(result, range.First, range.Last)) {
        fatalError("Input hex file " + inQuotes(name) + " holds no data from " + address(range.First) +
                       " to " + address(range.Last),
                   ExitCode_ConversionFailure);
    }
    // The range whole: what the image has of it, then fill up to its end.
    std::string_view kept = result.BIN.substr(std::min<std::size_t>(range.First, result.BIN.size()),
                                              std::size_t{range.Last} - range.First + 1);
    const std::string tail(std::size_t{range.Last} - range.First + 1 - kept.size(),
                           static_cast<char>(settings.FillByte));
    std::string_view rest = tail;
    writeOutputOrFail(settings.OutName, [&kept, &rest] {
        return !kept.empty() ? std::exchange(kept, {}) : std::exchange(rest, {});
    });
}

namespace {

// A failure to read the binary input after its text has begun: the output is given up.
struct InputFailure {
    FileFailure failure;
};

[[noreturn]] void refuseEmptyBinary(const std::string& name) {
    fatalError("Input binary file " + inQuotes(name) + " is empty", ExitCode_ConversionFailure);
}

[[noreturn]] void refuseLargeBinary(const std::string& name) {
    fatalError("Input binary file " + inQuotes(name) + " is too large (more than " +
                   std::to_string(kExtendedMaxImageSize) + " bytes)",
               ExitCode_ConversionFailure);
}

// The address of the binary input's first byte: 0, or that of -a.
std::uint32_t startAddress(const Settings& settings) {
    return settings.PlaceAt.value_or(0);
}

// Placed at its address, the image must still end below the extended mode's limit.
void requireFitAt(const std::string& name, std::size_t size, const Settings& settings) {
    if (size > kExtendedMaxImageSize - startAddress(settings)) {
        fatalError("Input binary file " + inQuotes(name) + " (" + std::to_string(size) +
                       " bytes) placed at " + address(startAddress(settings)) +
                       " runs past the 16 MiB limit of -x (0x1000000)",
                   ExitCode_ConversionFailure);
    }
}

// A file that tells its size is converted while it is read, so that the image never needs to be
// in memory whole; what comes from the file is checked before the first byte of text.
void convertBinaryAsRead(const std::string& name, const InputFile& input, const Settings& settings) {
    if (input.facts().size > kExtendedMaxImageSize) {
        refuseLargeBinary(name);
    }
    PieceReader pieces(input);
    std::string_view first = pieces.next();
    if (const auto& failure = pieces.failure()) {
        fatalFileError(*failure);
    }
    if (first.empty()) {
        refuseEmptyBinary(name);
    }
    requireFitAt(name, static_cast<std::size_t>(input.facts().size), settings);
    TExtendedHexWriter writer(
        [&pieces, &first] {
            const std::string_view piece = first.empty() ? pieces.next() : std::exchange(first, {});
            if (const auto& failure = pieces.failure()) {
                throw InputFailure{*failure};
            }
            return piece;
        },
        settings.FillByte, settings.LineLen, startAddress(settings));
    try {
        writeOutputOrFail(settings.OutName, [&writer] { return writer.Next(); });
    } catch (const InputFailure& failure) {
        fatalFileError(failure.failure);
    }
}

// Any other (a pipe, a device, a file of /proc) is read whole first, as far as an image can go.
void convertBinaryInMemory(const std::string& name, const InputFile& input, const Settings& settings) {
    // One byte more than an image may have: a larger input is refused after its first bytes beyond.
    LargeBuffer contents(kExtendedMaxImageSize + 1);
    std::size_t size = 0;
    if (const auto failure = readWholeFile(input, contents, size)) {
        fatalFileError(*failure);
    }
    if (size == 0) {
        refuseEmptyBinary(name);
    }
    if (size > kExtendedMaxImageSize) {
        refuseLargeBinary(name);
    }
    requireFitAt(name, size, settings);
    TExtendedHexWriter writer(std::string_view(contents.data(), size), settings.FillByte, settings.LineLen,
                              startAddress(settings));
    writeOutputOrFail(settings.OutName, [&writer] { return writer.Next(); });
}

}  // namespace

void convertExtendedBinaryFile(const std::string& name, const InputFile& input, const Settings& settings) {
    if (input.facts().kind == platform::FileKind::Regular && input.facts().size > 0) {
        convertBinaryAsRead(name, input, settings);
    } else {
        convertBinaryInMemory(name, input, settings);
    }
}
