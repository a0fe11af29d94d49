#include "procedures/smaller_part.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "error/vantrel_error.h"
#include "fx2/requests.h"

namespace {

// What the read shows of a smaller part: its size, exactly (from the repeat) or at most (one byte
// value throughout repeats at every size: only unanswered blocks past it bound it), and the
// bytes before the unanswered blocks (the whole read when there are none).
struct SmallerPart {
    uint32_t size;
    bool exact;
    uint32_t answered;
};

// Our firmware's answer for a block that no part acknowledged.
constexpr uint8_t UNANSWERED_BYTE = 0xCD;

// The sizes of the table's parts of this address width below the type's, smallest first.
std::vector<uint32_t> smallerSizes(const EepromTypes& eepromType) {
    std::vector<uint32_t> sizes;
    for (const EepromTypes& row : eepromTypes) {
        if (row.eepromAccessType == eepromType.eepromAccessType && row.size < eepromType.size &&
            eepromType.size % row.size == 0) {
            sizes.push_back(row.size);
        }
    }
    std::ranges::sort(sizes);
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

bool allEqual(std::span<const uint8_t> bytes, uint8_t value) {
    return std::ranges::all_of(bytes, [value](uint8_t b) { return b == value; });
}

// The bytes before the run of whole 0xCD blocks that ends the read, when that run starts where a
// smaller part would end; else the whole read.
uint32_t answeredBytes(std::span<const uint8_t> eeprom_read, const std::vector<uint32_t>& sizes) {
    uint32_t answered = static_cast<uint32_t>(eeprom_read.size());
    while (
        answered >= MAX_EP0_PACKET_SIZE &&
        allEqual(eeprom_read.subspan(answered - MAX_EP0_PACKET_SIZE, MAX_EP0_PACKET_SIZE), UNANSWERED_BYTE)) {
        answered -= MAX_EP0_PACKET_SIZE;
    }
    return std::ranges::find(sizes, answered) != sizes.end() ? answered
                                                             : static_cast<uint32_t>(eeprom_read.size());
}

// "24LC128 or M24128": the table's parts of this address width whose size fits.
std::string partNames(const EepromTypes& eepromType, uint32_t size, bool exact) {
    std::string names;
    for (const EepromTypes& row : eepromTypes) {
        if (row.eepromAccessType == eepromType.eepromAccessType &&
            (exact ? row.size == size : row.size <= size)) {
            names += (names.empty() ? "" : " or ") + std::string(row.name);
        }
    }
    return names;
}

bool repeatsEvery(std::span<const uint8_t> image, uint32_t period) {
    for (size_t i = period; i < image.size(); i++) {
        if (image[i] != image[i % period]) {
            return false;
        }
    }
    return true;
}

// The smallest size wins: a 128-byte part read as 512 bytes repeats every 256 bytes too.
std::optional<SmallerPart> findSmallerPart(std::span<const uint8_t> eeprom_read,
                                           const EepromTypes& eepromType) {
    const std::vector<uint32_t> sizes = smallerSizes(eepromType);
    const uint32_t answered = answeredBytes(eeprom_read, sizes);
    const auto answered_read = eeprom_read.first(answered);
    const bool unanswered_tail = answered < eeprom_read.size();
    // One byte value repeats at every size: only the unanswered blocks can bound such a part.
    if (!answered_read.empty() && allEqual(answered_read, answered_read[0])) {
        if (unanswered_tail) {
            return SmallerPart{answered, false, answered};
        }
        return std::nullopt;
    }
    for (const uint32_t size : sizes) {
        if (size <= answered && repeatsEvery(answered_read, size)) {
            return SmallerPart{size, true, answered};
        }
    }
    return std::nullopt;
}

}  // namespace

void refuseSmallerPart(std::span<const uint8_t> eeprom_read, std::span<const uint8_t> new_image,
                       const EepromTypes& eepromType) {
    const std::optional<SmallerPart> part = findSmallerPart(eeprom_read, eepromType);
    if (!part) {
        return;
    }
    const bool unanswered_tail = part->answered < eeprom_read.size();
    // Written through the type, the part keeps the last bytes that alias each of its own: all
    // of them equal where the image repeats at its size, so it ends up holding the image.
    if (!unanswered_tail && !new_image.empty() && repeatsEvery(new_image, part->size)) {
        return;
    }
    const std::string names = partNames(eepromType, part->size, part->exact);
    VantrelError error = part->exact ? VantrelError("EEPROM reads as a %s (%u bytes), not a %s: give -t %s",
                                                    names.c_str(), part->size, eepromType.name, names.c_str())
                                     : VantrelError("EEPROM reads as at most %u bytes, not a %s: give -t %s",
                                                    part->size, eepromType.name, names.c_str());
    error.setAdvice(unanswered_tail
                        ? "Hint: no part answers past its first " + std::to_string(part->answered) +
                              " bytes; nothing was saved or written"
                        : "Hint: its contents repeat every " + std::to_string(part->size) +
                              " bytes, as a smaller part's do; nothing was saved or written");
    throw error;
}
