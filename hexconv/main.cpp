#include <string>
#include <vector>

#include "arguments.h"
#include "console.h"
#include "file_conversion.h"
#include "input_lookup.h"
#include "path_terms.h"
#include "settings.h"

int main(int argc, char** argv) {
    Settings settings;
    if (argc <= 1) {
        showUsage(settings, argc > 0 ? argv[0] : "");
    }
    classifyArguments(std::vector<std::string>(argv + 1, argv + argc), settings);
    if (settings.ToBin && settings.ToHex) {
        fatalError("both options -b and -h together are not allowed", ExitCode_CommandLine);
    }
    settings.MaskMode = settings.InName.find_first_of("*?") != std::string::npos;
    showBanner(settings);

    const std::vector<InputEntry> entries = findInputEntries(settings.InName, settings.MaskMode);
    if (entries.empty()) {
        fatalError("input file " + inQuotes(settings.InName) + " not found", ExitCode_CommandLine);
    }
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
