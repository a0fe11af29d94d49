#include "cli/file_conversion.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "cli/console.h"
#include "cli/content_probe.h"
#include "cli/extended_conversion.h"
#include "cli/file_io.h"
#include "cli/path_terms.h"
#include "engine/extended_hex_reader.h"
#include "engine/subset_hex_converter.h"
#include "platform/paths/path_text.h"

namespace fs = std::filesystem;

namespace {

bool isExistingDirectory(const std::string& name) {
    std::error_code ec;
    return fs::is_directory(platform::pathOf(name), ec);
}

// In mask mode the output name carries over from file to file, so each output goes to the
// directory of the one before.
std::string outputName(const std::string& name, const Settings& settings, std::string_view new_extension) {
    if (!settings.MaskMode) {
        return settings.OutName.empty() ? changeExtension(name, new_extension) : settings.OutName;
    }
    std::string out;
    if (settings.OutName.empty()) {
        out = name;
    } else if (!settings.OutNameIsLastOutput && isExistingDirectory(settings.OutName)) {
        out = withTrailingSeparator(settings.OutName) + std::string(fileNamePart(name));
    } else {
        out = std::string(directoryPart(settings.OutName)) + std::string(fileNamePart(name));
    }
    return changeExtension(out, new_extension);
}

// A line of the input as an error shows it: printable ASCII, anything else as '?', and a long
// line cut short.
std::string shownRecord(std::string_view text) {
    constexpr std::size_t kShown = 48;
    std::string shown;
    for (const char c : text.substr(0, kShown)) {
        shown += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return inQuotes(shown + (text.size() > kShown ? "..." : ""));
}

std::string subsetFaultText(const TSubsetHexConverter& converter) {
    char address[8];
    switch (converter.Fault()) {
        case TSubsetFault::sfEmptyLine:
            return "an empty line";
        case TSubsetFault::sfAddressBelow:
            std::snprintf(address, sizeof address, "%04X", converter.FaultRunningAddress());
            return std::string("its address lies below ") + address +
                   ", where the record before it ended (records out of address order or overlapping)";
        case TSubsetFault::sfBadChecksum:
            return "wrong checksum";
        case TSubsetFault::sfRecordType:
            return converter.FaultText().substr(7, 2) == "01"
                       ? "an end record other than exactly :00000001FF"
                       : "a record of type " + std::string(converter.FaultText().substr(7, 2)) +
                             ", which only -x reads";
        case TSubsetFault::sfNotARecord:
        case TSubsetFault::sfNone:
            break;
    }
    return "not an Intel HEX data record";
}

// The error of a HEX input that the default mode refuses, and the line that it stopped at; it
// says too whether -x would convert the file.
[[noreturn]] void refuseSubsetHex(const std::string& message, const TSubsetHexConverter& converter,
                                  ExitCode code, std::uint8_t fill) {
    const TExtendedHexResult extended = extendedHexToBin(converter.HEX(), fill);
    const bool extended_reads = extended.Fault == TExtendedFault::efNone && !extended.BIN.empty();
    fatalError(message,
               "line " + std::to_string(converter.FaultLine()) + " " + shownRecord(converter.FaultText()) +
                   ": " + subsetFaultText(converter) + (extended_reads ? "; -x reads this file" : ""),
               code, ConsoleNote::Hint);
}

[[noreturn]] void refuseOutputEqualToInput() {
    fatalError("output file must not equal to input file", ExitCode_CommandLine);
}

// The designed conversion: TSubsetHexConverter's 16-bit subset.
void convertDefault(const std::string& name, std::string contents, const Settings& settings) {
    TSubsetHexConverter converter;
    converter.SetFill(settings.FillByte);
    converter.SetHexLen(settings.LineLen);
    if (settings.ToBin) {
        converter.SetHEX(std::move(contents));
    } else {
        converter.SetBIN(std::move(contents));
    }

    switch (converter.Status()) {
        case TConvertStatus::csOk:
        case TConvertStatus::csNoTerminator:
            writeOutputOrFail(settings.OutName, settings.ToBin ? converter.BIN() : converter.HEX());
            break;
        case TConvertStatus::csUnsupportedRec:
            refuseSubsetHex("Input hex file " + inQuotes(name) + " contains unsupported records", converter,
                            ExitCode_UnsupportedRecord, settings.FillByte);
        case TConvertStatus::csTooLarge:
            if (settings.ToBin) {
                fatalError("Input hex file " + inQuotes(name) + " gives a binary image larger than " +
                               std::to_string(TSubsetHexConverter::MaxHexToBinSize) + " bytes",
                           ExitCode_ConversionFailure);
            }
            fatalError("Input binary file " + inQuotes(name) + " is too large (more than 65536 bytes)",
                       ExitCode_ConversionFailure);
        case TConvertStatus::csInvalidSymbol:
        case TConvertStatus::csInvalidCRC:
            refuseSubsetHex("Input hex file " + inQuotes(name) + " is'nt IntelHex format or corrupted",
                            converter, ExitCode_ConversionFailure, settings.FillByte);
    }
}

// Reads the input, converts it and writes the output; every failure ends the run.
void convertAndWrite(const std::string& name, const InputFile& input, const Settings& settings) {
    if (settings.Extended) {
        if (settings.ToBin) {
            convertExtendedHexFile(name, input, settings);
        } else {
            convertExtendedBinaryFile(name, input, settings);
        }
        return;
    }
    std::string contents;
    // A binary input longer than the conversion takes is refused after its first bytes beyond.
    const std::size_t limit = settings.ToBin ? contents.max_size() : TSubsetHexConverter::MaxBinSize + 1;
    if (const auto failure = readWholeFile(input, contents, limit)) {
        fatalFileError(*failure);
    }
    convertDefault(name, std::move(contents), settings);
}

}  // namespace

void fatalFileError(const FileFailure& failure) {
    if (failure.reason != 0) {
        fatalError(failure.message, std::strerror(failure.reason), ExitCode_File);
    }
    fatalError(failure.message, ExitCode_File);
}

void writeOutputOrFail(const std::string& name, std::string_view contents) {
    if (const auto failure = writeOutputFile(name, contents)) {
        fatalFileError(*failure);
    }
}

void writeOutputOrFail(const std::string& name, const OutputPieces& pieces) {
    if (const auto failure = writeOutputFile(name, pieces)) {
        fatalFileError(*failure);
    }
}

void convertFile(const std::string& name, Settings& settings) {
    if (settings.Extended && !settings.DirectionGiven) {
        // Each file by what it holds; one that cannot be looked at by its extension.
        const bool hex = holdsIntelHex(name).value_or(extension(name) == ".hex");
        settings.ToBin = hex;
        settings.ToHex = !hex;
    } else if (!settings.ToBin && !settings.ToHex) {
        if (extension(name) == ".hex") {
            settings.ToBin = true;
        } else {
            settings.ToHex = true;
        }
    } else if (settings.Extended && settings.ToHex && !settings.Silent &&
               holdsIntelHex(name).value_or(false)) {
        writeLine("Warning: " + inQuotes(name) + " is Intel HEX text, converted as binary data all the same");
    }
    settings.OutName = outputName(name, settings, settings.ToBin ? ".bin" : ".hex");
    if (equalIgnoringAsciiCase(name, settings.OutName)) {
        refuseOutputEqualToInput();
    }
    // The output may also be the input under another spelling or through links; both are looked
    // up once, for this check and for the reading and writing after it. Opening a FIFO waits for
    // a writer, so an output that is no regular file is compared by name before the input opens.
    const OutputNode output = lookUpOutput(settings.OutName);
    if (output.kind != platform::FileKind::Regular && isNamedFile(output, name)) {
        refuseOutputEqualToInput();
    }
    InputFile input;
    if (const auto failure = input.open(name)) {
        if (isNamedFile(output, name)) {
            refuseOutputEqualToInput();
        }
        fatalFileError(*failure);
    }
    if (isInputFile(output, input)) {
        refuseOutputEqualToInput();
    }

    try {
        convertAndWrite(name, input, settings);
    } catch (const std::bad_alloc&) {
        fatalError("Not enough memory to convert file " + inQuotes(name), ExitCode_File);
    }
    settings.OutNameIsLastOutput = true;

    if (!settings.Silent) {
        writeLine(name + " --> " + settings.OutName);
    }
}
