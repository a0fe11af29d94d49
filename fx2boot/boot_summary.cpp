#include <cstdio>

#include "boot_image.h"

namespace fx2boot {
namespace {

// 5412 as "5,412".
std::string groupedDigits(std::size_t value) {
    // Built front to back: g++ 12 for Windows takes an insert into the string for an overlapping copy.
    const std::string plain = std::to_string(value);
    std::string digits;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        if (i != 0 && (plain.size() - i) % 3 == 0) {
            digits += ',';
        }
        digits += plain[i];
    }
    return digits;
}

// Records that load on where the one before stopped make one stretch of RAM: a segment of more
// than 1023 bytes takes several records.
std::size_t segmentCount(const std::vector<LoadRecord>& records) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < records.size(); ++i) {
        if (i == 0 || records[i].ram_address != records[i - 1].ram_address + records[i - 1].length) {
            ++count;
        }
    }
    return count;
}

std::string hex4(uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04X", value);
    return text;
}

std::string hex2(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

}  // namespace

std::string configWords(uint8_t config) {
    std::string words;
    const auto add = [&words](const std::string& word) { words += (words.empty() ? "" : ", ") + word; };
    if (config & kConfig400kHz) {
        add("400 kHz");
    }
    if (config & kConfigDisconnect) {
        add("disconnect");
    }
    const uint8_t reserved = config & ~(kConfig400kHz | kConfigDisconnect);
    if (reserved != 0) {
        add("reserved bits " + hex2(reserved));
    }
    return words;
}

std::vector<std::string> summaryLines(const BootImage& image, const std::string& label) {
    if (image.kind == BootKind::None) {
        return {label + ": none (first byte " + hex2(image.first_byte) + "): the board enumerates as " +
                hex4(kDefaultVid) + ":" + hex4(kDefaultPid)};
    }
    std::string line = label + ": " + (image.kind == BootKind::C0 ? "C0" : "C2");
    if (image.header_read) {
        line += ", " + hex4(image.ids.vid) + ":" + hex4(image.ids.pid) + " DID " + hex4(image.ids.did) +
                ", config " + hex2(image.config);
        const std::string words = configWords(image.config);
        if (!words.empty()) {
            line += ": " + words;
        }
    }
    if (image.kind == BootKind::C2 && image.header_read) {
        const std::size_t segments = segmentCount(image.records);
        line += "; " + groupedDigits(segments) + (segments == 1 ? " segment, " : " segments, ") +
                groupedDigits(image.firmwareBytes()) + " bytes of firmware";
        if (image.bootable()) {
            line += ", then starts the CPU";
        }
    }
    std::vector<std::string> lines{line};
    if (!image.bootable()) {
        lines.push_back(label + " problem: " + image.problem);
    }
    return lines;
}

}  // namespace fx2boot
