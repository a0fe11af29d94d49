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

void applyOption(const std::string& word, Settings& settings) {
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
    } else {
        fatalError("invalid option or file " + inQuotes(w), ExitCode_CommandLine);
    }
}

}  // namespace

void classifyArguments(const std::vector<std::string>& arguments, Settings& settings) {
    for (const std::string& argument : arguments) {
        if (!argument.starts_with('-') || namesExistingFile(argument)) {
            if (!settings.InName.empty()) {
                fatalError("only one input filee allowed", ExitCode_CommandLine);
            }
            settings.InName = argument;
        } else {
            applyOption(asciiLowerCase(std::string_view(argument).substr(1)), settings);
        }
    }
}
