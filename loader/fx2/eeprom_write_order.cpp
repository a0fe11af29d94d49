#include "fx2/eeprom_write_order.h"

#include <algorithm>

#include "boot_image.h"
#include "fx2/requests.h"

namespace {

constexpr std::size_t BLOCK = MAX_EP0_PACKET_SIZE;
constexpr uint8_t UNBOOTABLE = 0xFF;

bool holdsBootRecord(std::span<const uint8_t> contents) {
    return !contents.empty() && (contents[0] == fx2boot::kC0Byte || contents[0] == fx2boot::kC2Byte);
}

// The bytes the boot loader reads from these contents: a whole part when it would not stop.
std::size_t bootRecordExtent(std::span<const uint8_t> contents) {
    const fx2boot::BootImage image = fx2boot::decodeBootImage(contents);
    if (image.kind == fx2boot::BootKind::None) return 0;
    return image.bootable() ? image.end : contents.size();
}

bool blockDiffers(std::span<const uint8_t> a, std::span<const uint8_t> b, std::size_t first,
                  std::size_t end) {
    return !std::equal(a.begin() + static_cast<std::ptrdiff_t>(first),
                       a.begin() + static_cast<std::ptrdiff_t>(end),
                       b.begin() + static_cast<std::ptrdiff_t>(first));
}

EepromWrite writeOf(std::span<const uint8_t> contents, std::size_t first, std::size_t end, bool completes) {
    return {static_cast<uint16_t>(first),
            {contents.begin() + static_cast<std::ptrdiff_t>(first),
             contents.begin() + static_cast<std::ptrdiff_t>(end)},
            completes};
}

}  // namespace

std::vector<EepromWrite> orderEepromWrites(std::span<const uint8_t> old_contents,
                                           std::span<const uint8_t> new_contents) {
    const std::size_t size = std::min(old_contents.size(), new_contents.size());
    std::vector<std::size_t> changed;
    for (std::size_t first = 0; first < size; first += BLOCK) {
        if (blockDiffers(old_contents, new_contents, first, std::min(first + BLOCK, size)))
            changed.push_back(first);
    }
    std::vector<EepromWrite> writes;
    if (changed.empty()) return writes;

    const std::size_t boot_extent = std::max(bootRecordExtent(old_contents), bootRecordExtent(new_contents));
    const bool guard = holdsBootRecord(old_contents) && changed.front() < boot_extent;
    uint8_t first_byte = old_contents[0];
    if (guard) {
        writes.push_back({0, {UNBOOTABLE}, false});
        first_byte = UNBOOTABLE;
    }
    for (const std::size_t first : changed) {
        if (first != 0) writes.push_back(writeOf(new_contents, first, std::min(first + BLOCK, size), true));
    }
    // Block 0 last, and its first byte after the rest of it: that byte decides whether the chip
    // takes a boot record at all.
    const std::size_t block0_end = std::min(BLOCK, size);
    const bool block0_changed = changed.front() == 0;
    const bool first_byte_to_write = new_contents[0] != first_byte;
    if (block0_changed && blockDiffers(old_contents, new_contents, 1, block0_end)) {
        writes.push_back(writeOf(new_contents, 1, block0_end, !first_byte_to_write));
    }
    if (first_byte_to_write) writes.push_back(writeOf(new_contents, 0, 1, block0_changed));
    return writes;
}
