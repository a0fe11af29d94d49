#include "cli/file_info.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <string_view>

#include "boot_image.h"
#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/content_probe.h"
#include "cli/extended_conversion.h"
#include "cli/file_conversion.h"
#include "cli/file_io.h"
#include "cli/input_lookup.h"
#include "cli/path_terms.h"
#include "engine/crc32.h"
#include "engine/extended_hex_reader.h"
#include "engine/large_buffer.h"

namespace {

// More ranges than this are summed up in one line: a file of scattered bytes has millions.
constexpr std::size_t kRangesShown = 16;

std::string formatted(const char* format, unsigned long long value) {
    char text[32];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

std::string bytes(std::uint64_t count) {
    return std::to_string(count) + (count == 1 ? " byte" : " bytes");
}

void showRanges(const TDataRanges& ranges) {
    if (ranges.Count == 0) {
        writeLine("  Data: none");
        return;
    }
    writeLine("  Data: " + bytes(ranges.Bytes) + " in " + std::to_string(ranges.Count) +
              (ranges.Count == 1 ? " range" : " ranges"));
    for (const TDataRange& r : ranges.First) {
        writeLine("    " + formatted("0x%06llX", r.First) + "-" + formatted("0x%06llX", r.Last) + " (" +
                  bytes(r.Last - r.First + 1) + ")");
    }
    if (ranges.Count > ranges.First.size()) {
        writeLine("    and " + std::to_string(ranges.Count - ranges.First.size()) + " more");
    }
}

// The boot record that the FX2's boot loader would find at the start of the image, as vantrel
// shows it, if the image starts with one.
void showBootRecord(std::string_view image) {
    const fx2boot::BootImage boot = fx2boot::decodeBootImage(
        std::span(reinterpret_cast<const std::uint8_t*>(image.data()), image.size()));
    if (boot.kind == fx2boot::BootKind::None) {
        return;
    }
    for (const std::string& text : fx2boot::summaryLines(boot)) {
        writeLine("  " + text);
    }
}

// What every block ends with: the image's size and its CRC-32, which a HEX file and the binary
// that -x makes of it share, and its boot record.
void showImage(std::string_view image, bool holes, std::uint8_t fill) {
    writeLine("  Image: " + bytes(image.size()) +
              (holes ? " from address 0, holes filled with " + formatted("%02llX", fill) : std::string()));
    writeLine("  CRC-32 of the image: " + formatted("0x%08llX", crc32(image)));
    showBootRecord(image);
}

void showHexFile(const std::string& name, const InputFile& input, std::uint8_t fill) {
    const TExtendedHexResult result = readExtendedHexFile(name, input, fill);
    std::string types;
    for (unsigned type = 0; type <= 5; ++type) {
        if ((result.TypesSeen >> type & 1) != 0) {
            types += formatted(" %02llX", type);
        }
    }
    writeLine("  Kind: Intel HEX, records of type" + types);
    showRanges(dataRanges(result, kRangesShown));
    if (result.StartSegment) {
        writeLine("  Start address: " + formatted("%04llX", *result.StartSegment >> 16) + ":" +
                  formatted("%04llX", *result.StartSegment & 0xFFFF) + " (CS:IP, type 03)");
    }
    if (result.StartLinear) {
        writeLine("  Start address: " + formatted("0x%08llX", *result.StartLinear) + " (type 05)");
    }
    showImage(result.BIN, result.HoleBits != nullptr, fill);
}

void showBinaryFile(const std::string& name, const InputFile& input, std::uint8_t fill) {
    LargeBuffer contents(kExtendedMaxImageSize + 1);
    std::size_t size = 0;
    if (const auto failure = readWholeFile(input, contents, size)) {
        fatalFileError(*failure);
    }
    if (size > kExtendedMaxImageSize) {
        fatalError("Input binary file " + inQuotes(name) + " is too large (more than " +
                       std::to_string(kExtendedMaxImageSize) + " bytes)",
                   ExitCode_ConversionFailure);
    }
    const std::string_view image(contents.data(), size);
    writeLine("  Kind: binary");
    TDataRanges whole;
    if (size != 0) {
        whole = {{{0, size - 1}}, 1, size};
    }
    showRanges(whole);
    showImage(image, false, fill);
}

void showFile(const std::string& name, std::uint8_t fill) {
    InputFile input;
    if (const auto failure = input.open(name)) {
        fatalFileError(*failure);
    }
    writeLine("File: " + name);
    if (holdsIntelHex(name).value_or(extension(name) == ".hex")) {
        showHexFile(name, input, fill);
    } else {
        showBinaryFile(name, input, fill);
    }
}

}  // namespace

int showFileInfo(const std::vector<std::string>& words) {
    Settings settings;
    const std::vector<std::string> names = classifyInfoArguments(words, settings);
    if (names.empty()) {
        fatalError("no input file given to --info", ExitCode_CommandLine);
    }
    // Every name is looked up before the first block, so that a wrong one shows nothing else.
    std::vector<std::string> files;
    for (const std::string& in_name : names) {
        const bool mask = in_name.find_first_of("*?") != std::string::npos;
        const std::vector<InputEntry> entries = findInputEntries(in_name, mask);
        if (entries.empty()) {
            fatalError("input file " + inQuotes(in_name) + " not found", ExitCode_CommandLine);
        }
        for (const InputEntry& entry : entries) {
            if (!entry.is_directory) {
                files.push_back(std::string(directoryPart(in_name)) + entry.name);
            }
            if (!mask) {
                break;
            }
        }
    }
    for (const std::string& file : files) {
        showFile(file, settings.FillByte);
    }
    return ExitCode_Ok;
}
