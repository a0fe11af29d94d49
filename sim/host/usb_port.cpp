#include "host/usb_port.h"

#include <charconv>

namespace fx2sim {

namespace {

// A decimal number from 1 to `limit` without leading zeros, as the kernel writes them.
std::optional<unsigned> parseNumber(std::string_view text, unsigned limit) {
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || text[0] == '0' || ec != std::errc{} || end != text.data() + text.size() ||
        value > limit) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<UsbPort> UsbPort::parse(std::string_view name) {
    const auto dash = name.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    UsbPort port;
    const auto bus = parseNumber(name.substr(0, dash), MAX_BUS);
    if (!bus) return std::nullopt;
    port.bus = *bus;
    std::string_view rest = name.substr(dash + 1);
    while (true) {
        const auto dot = rest.find('.');
        const auto number = parseNumber(rest.substr(0, dot), MAX_PORT);
        if (!number || port.ports.size() == MAX_DEPTH) return std::nullopt;
        port.ports.push_back(*number);
        if (dot == std::string_view::npos) return port;
        rest = rest.substr(dot + 1);
    }
}

std::string UsbPort::name() const {
    std::string text = std::to_string(bus);
    // Appended piece by piece: g++ -O3 takes a temporary string's insert for an overlapping copy.
    for (std::size_t i = 0; i < ports.size(); ++i) {
        text += i == 0 ? '-' : '.';
        text += std::to_string(ports[i]);
    }
    return text;
}

std::vector<UsbPort> UsbPort::hubs() const {
    std::vector<UsbPort> result;
    for (std::size_t depth = 1; depth < ports.size(); ++depth) {
        result.push_back({bus, {ports.begin(), ports.begin() + static_cast<std::ptrdiff_t>(depth)}});
    }
    return result;
}

}  // namespace fx2sim
