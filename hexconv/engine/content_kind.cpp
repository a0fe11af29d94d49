#include "engine/content_kind.h"

#include <array>

#include "engine/hex_text.h"

namespace {

// A wrong checksum does not make the line data: such a file is HEX that got damaged, and its error
// should say so rather than have it wrapped as binary.
bool hasRecordShape(std::string_view line) {
    if (line.size() < 11) {
        return false;
    }
    const unsigned count = hexPairAt(line.data() + 1);
    if (count >= kBadHexPair || line.size() != 11 + 2 * std::size_t{count}) {
        return false;
    }
    std::array<char, 255 + 5> bytes{};
    unsigned sum = 0;
    // The count, the address, the type, the data and the checksum: count + 5 bytes.
    return decodeHexBytes(line.data() + 1, count + 5, bytes.data(), sum);
}

}  // namespace

TContentKind contentKind(std::string_view head) {
    const std::size_t first = head.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return TContentKind::ckBlank;
    }
    const std::string_view line = head.substr(first, head.find_first_of("\r\n", first) - first);
    return line[0] == ':' && hasRecordShape(line) ? TContentKind::ckIntelHex : TContentKind::ckBinary;
}
