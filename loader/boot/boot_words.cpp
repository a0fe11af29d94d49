#include "boot/boot_words.h"

#include <charconv>

#include "boot_image.h"

namespace {

std::optional<uint16_t> fourHexDigits(std::string_view text) {
    uint16_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (text.size() != 4 || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

}  // namespace

std::optional<IdsChange> parseIds(std::string_view text) {
    const auto first = text.find(':');
    if (first == std::string_view::npos) return std::nullopt;
    const auto second = text.find(':', first + 1);
    const auto vid = fourHexDigits(text.substr(0, first));
    const auto pid = fourHexDigits(text.substr(
        first + 1, second == std::string_view::npos ? std::string_view::npos : second - first - 1));
    if (!vid || !pid) return std::nullopt;
    IdsChange change{*vid, *pid, std::nullopt, std::nullopt};
    if (second != std::string_view::npos) {
        change.did = fourHexDigits(text.substr(second + 1));
        if (!change.did) return std::nullopt;
    }
    return change;
}

std::optional<uint8_t> parseConfigWords(std::string_view text) {
    if (text == "none") return uint8_t{0};
    uint8_t config = 0;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const std::string_view word = text.substr(0, comma);
        uint8_t bit = 0;
        if (word == "400kHz") {
            bit = fx2boot::kConfig400kHz;
        } else if (word == "disconnect") {
            bit = fx2boot::kConfigDisconnect;
        }
        if (bit == 0 || (config & bit) != 0) return std::nullopt;
        config |= bit;
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
        if (text.empty()) return std::nullopt;
    }
    return config == 0 ? std::nullopt : std::optional(config);
}
