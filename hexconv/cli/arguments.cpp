#include "cli/arguments.h"

#include <charconv>
#include <filesystem>
#include <string_view>

#include "cli/console.h"
#include "cli/path_terms.h"
#include "platform/paths/path_text.h"

namespace {

bool namesExistingFile(const std::string& argument) {
    std::error_code ec;
    const auto status = std::filesystem::status(platform::pathOf(argument), ec);
    return std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Any run of hex digits counts, however long; its low 8 bits are the last two digits.
bool parseFillByte(std::string_view text, std::uint8_t& value) {
    unsigned long long ignored = 0;
    const char* end = text.data() + text.size();
    if (text.empty() || std::from_chars(text.data(), end, ignored, 16).ptr != end) {
        return false;
    }
    const std::string_view low = text.substr(text.size() > 2 ? text.size() - 2 : 0);
    unsigned byte = 0;
    std::from_chars(low.data(), low.data() + low.size(), byte, 16);
    value = static_cast<std::uint8_t>(byte);
    return true;
}

bool parseLineLength(std::string_view text, std::int32_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    return !text.empty() && ec == std::errc() && ptr == end;
}

// An address of the extended mode's images, in hex: below 16 MiB.
bool parseAddress(std::string_view text, std::uint32_t& value) {
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 16);
    return !text.empty() && ec == std::errc() && ptr == end && value < 0x1000000;
}

bool parseRange(std::string_view text, Settings::AddressRange& range) {
    const std::size_t dash = text.find('-');
    return dash != std::string_view::npos && parseAddress(text.substr(0, dash), range.First) &&
           parseAddress(text.substr(dash + 1), range.Last) && range.First <= range.Last;
}

// The words of -x alone; without -x on the command line they stay unknown options, as they were.
bool applyExtendedOption(std::string_view w, Settings& settings) {
    if (w.starts_with("a=")) {
        std::uint32_t address = 0;
        if (!parseAddress(w.substr(2), address)) {
            fatalError("invalid address " + inQuotes(w.substr(2)) + " for option -a (hex, below 1000000)",
                       ExitCode_CommandLine);
        }
        settings.PlaceAt = address;
        return true;
    }
    if (w.starts_with("r=")) {
        Settings::AddressRange range;
        if (!parseRange(w.substr(2), range)) {
            fatalError("invalid address range " + inQuotes(w.substr(2)) +
                           " for option -r (START-END in hex, START not above END, END below 1000000)",
                       ExitCode_CommandLine);
        }
        settings.KeepRange = range;
        return true;
    }
    return false;
}

bool isOptionWord(const std::string& argument) {
    return argument.starts_with('-') && !namesExistingFile(argument);
}

void applyOption(const std::string& word, bool extended_words, Settings& settings) {
    const std::string_view w = word;
    if (w == "b") {
        settings.ToHex = true;
    } else if (w == "h") {
        settings.ToBin = true;
    } else if (w == "s") {
        settings.Silent = true;
    } else if (w == "x") {
        settings.Extended = true;
    } else if (w.starts_with("o=")) {
        settings.OutName = w.substr(2);
    } else if (w.starts_with("fh=")) {
        const std::string_view rest = w.substr(3);
        if (!parseFillByte(rest, settings.FillByte)) {
            fatalError("invalid byte value " + inQuotes(rest), ExitCode_CommandLine);
        }
    } else if (w.starts_with("w=")) {
        const std::string_view rest = w.substr(2);
        if (!parseLineLength(rest, settings.LineLen)) {
            showBanner(settings);
            fatalError("invalid value for option -w: " + inQuotes(rest), ExitCode_CommandLine);
        }
        if (settings.LineLen < 8 || settings.LineLen > 255) {
            fatalError("in option -w count of bytes must be in 8...255 range", ExitCode_CommandLine);
        }
    } else if (!(extended_words && applyExtendedOption(w, settings))) {
        fatalError("invalid option or file " + inQuotes(w), ExitCode_CommandLine);
    }
}

}  // namespace

void classifyArguments(const std::vector<std::string>& arguments, Settings& settings) {
    bool extended_words = false;
    for (const std::string& argument : arguments) {
        extended_words = extended_words || (isOptionWord(argument) && asciiLowerCase(argument) == "-x");
    }
    for (const std::string& argument : arguments) {
        if (!isOptionWord(argument)) {
            if (!settings.InName.empty()) {
                fatalError("only one input filee allowed", ExitCode_CommandLine);
            }
            settings.InName = argument;
        } else {
            applyOption(asciiLowerCase(std::string_view(argument).substr(1)), extended_words, settings);
        }
    }
}

std::vector<std::string> classifyInfoArguments(const std::vector<std::string>& words, Settings& settings) {
    std::vector<std::string> names;
    for (const std::string& word : words) {
        if (!isOptionWord(word)) {
            names.push_back(word);
            continue;
        }
        const std::string w = asciiLowerCase(std::string_view(word).substr(1));
        if (!w.starts_with("fh=")) {
            fatalError("invalid option or file " + inQuotes(w) + " for --info", ExitCode_CommandLine);
        }
        if (!parseFillByte(std::string_view(w).substr(3), settings.FillByte)) {
            fatalError("invalid byte value " + inQuotes(std::string_view(w).substr(3)), ExitCode_CommandLine);
        }
    }
    return names;
}
