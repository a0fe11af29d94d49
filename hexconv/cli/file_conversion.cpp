#include "cli/file_conversion.h"

#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "cli/console.h"
#include "cli/extended_conversion.h"
#include "cli/file_io.h"
#include "cli/path_terms.h"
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
            fatalError("Input hex file " + inQuotes(name) + " contains unsupported records",
                       ExitCode_UnsupportedRecord);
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
            fatalError("Input hex file " + inQuotes(name) + " is'nt IntelHex format or corrupted",
                       ExitCode_ConversionFailure);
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
    if (!settings.ToBin && !settings.ToHex) {
        if (extension(name) == ".hex") {
            settings.ToBin = true;
        } else {
            settings.ToHex = true;
        }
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
