#include <filesystem>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "cli/arguments.h"
#include "cli/console.h"
#include "cli/file_conversion.h"
#include "cli/file_info.h"
#include "cli/input_lookup.h"
#include "cli/path_terms.h"
#include "cli/settings.h"
#include "platform/files/output_file.h"
#include "platform/paths/path_text.h"
#include "platform/program/program.h"
#include "platform/signals/stop_requests.h"

namespace {

// A mask's -o= value is the folder of every output; a missing folder or a file in its place
// would send the outputs somewhere else.
void requireOutputFolder(const std::string& folder) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(platform::pathOf(folder), ec);
    if (!std::filesystem::exists(status)) {
        fatalError("output folder " + inQuotes(folder) + " not found", ExitCode_CommandLine);
    }
    if (!std::filesystem::is_directory(status)) {
        fatalError("output folder " + inQuotes(folder) + " is not a folder", ExitCode_CommandLine);
    }
}

// -a makes HEX of a binary input and -r binary of a HEX input: each fixes the direction.
void requirePlacingOrCuttingFits(Settings& settings) {
    if (settings.PlaceAt && settings.KeepRange) {
        fatalError("options -a and -r together are not allowed", ExitCode_CommandLine);
    }
    if (settings.PlaceAt && settings.ToBin) {
        fatalError("option -a places a binary input and does not go with -h", ExitCode_CommandLine);
    }
    if (settings.KeepRange && settings.ToHex) {
        fatalError("option -r cuts a HEX input and does not go with -b", ExitCode_CommandLine);
    }
    settings.ToHex = settings.ToHex || settings.PlaceAt.has_value();
    settings.ToBin = settings.ToBin || settings.KeepRange.has_value();
    settings.DirectionGiven = settings.ToBin || settings.ToHex;
}

int run(const std::vector<std::string>& words) {
    Settings settings;
    if (words.size() <= 1) {
        showUsage(settings, words.empty() ? "" : words[0]);
    }
    // Only as the one word; with other words they are taken like any other option word.
    if (words.size() == 2 && words[1] == "--help") {
        showHelp(settings, words[0]);
    }
    if (words.size() == 2 && words[1] == "--version") {
        showVersion();
    }
    if (words[1] == "--info") {
        return showFileInfo(std::vector<std::string>(words.begin() + 2, words.end()));
    }
    classifyArguments(std::vector<std::string>(words.begin() + 1, words.end()), settings);
    if (settings.ToBin && settings.ToHex) {
        fatalError("both options -b and -h together are not allowed", ExitCode_CommandLine);
    }
    requirePlacingOrCuttingFits(settings);
    settings.MaskMode = settings.InName.find_first_of("*?") != std::string::npos;
    showBanner(settings);

    const std::vector<InputEntry> entries = findInputEntries(settings.InName, settings.MaskMode);
    if (entries.empty()) {
        fatalError("input file " + inQuotes(settings.InName) + " not found", ExitCode_CommandLine);
    }
    if (settings.MaskMode && !settings.OutName.empty()) {
        requireOutputFolder(settings.OutName);
    }
    platform::removeTempFileOnTermination();
    platform::reportFileSizeLimitAsWriteError();
    const std::string directory(directoryPart(settings.InName));
    for (const InputEntry& entry : entries) {
        if (!entry.is_directory) {
            convertFile(directory + entry.name, settings);
            ++settings.FileCount;
        }
        if (!settings.MaskMode) {
            break;
        }
    }

    if (!settings.Silent) {
        writeLine("Successfully converted " + std::to_string(settings.FileCount) + " file(s).");
    }
    return ExitCode_Ok;
}

}  // namespace

int main(int argc, char** argv) {
    // Every line ends in CR LF as written, on every system.
    platform::useBinaryStandardOutput();
    try {
        return run(platform::commandLineWords(argc, argv));
    } catch (const std::bad_alloc&) {
        fatalError("Not enough memory", ExitCode_File);
    }
}
