#include "boot/new_boot_image.h"

#include <algorithm>

#include "boot_image.h"
#include "error/vantrel_error.h"
#include "fx2/requests.h"
#include "image/hex_image.h"

namespace {

// Which bytes of the firmware's RAM its file gives: loaded once over 0x00 and once over 0xFF, a
// byte the file gives is the same in both, and one it leaves out differs.
std::vector<fx2boot::FirmwareSegment> firmwareSegments(const char* firmware_file, const RunFolder& folder) {
    HexImage over_zero(MAX_RAM_IMAGE_SIZE, 0x00);
    HexImage over_ones(MAX_RAM_IMAGE_SIZE, 0xFF);
    over_zero.loadHexFile(firmware_file, folder);
    over_ones.loadHexFile(firmware_file, folder);
    const uint32_t size = over_ones.getSize();
    std::vector<bool> given(size);
    for (uint32_t i = 0; i < size; ++i) given[i] = over_zero[i] == over_ones[i];
    return fx2boot::segmentsOf({over_ones.toArray(), size}, given);
}

}  // namespace

std::vector<uint8_t> contentsWithIds(std::span<const uint8_t> old_contents, const IdsChange& change) {
    const fx2boot::BootImage old_image = fx2boot::decodeBootImage(old_contents);
    const bool has_record = old_image.kind != fx2boot::BootKind::None && old_image.header_read;
    const fx2boot::BootIds ids{change.vid, change.pid,
                               change.did.value_or(has_record ? old_image.ids.did : 0)};
    return fx2boot::withIds(old_contents, ids, change.config.value_or(has_record ? old_image.config : 0));
}

std::vector<uint8_t> c2ContentsFromFirmware(const char* firmware_file, const RunFolder& folder,
                                            const IdsChange& change, std::size_t part_size) {
    const std::vector<fx2boot::FirmwareSegment> segments = firmwareSegments(firmware_file, folder);
    const std::vector<uint8_t> image = fx2boot::encodeC2({change.vid, change.pid, change.did.value_or(0)},
                                                         change.config.value_or(0), segments);
    if (image.size() > part_size) {
        throw VantrelError("The C2 image of '%s' takes %zu bytes, more than the part's %zu", firmware_file,
                           image.size(), part_size);
    }
    std::vector<uint8_t> contents(part_size, 0xFF);
    std::copy(image.begin(), image.end(), contents.begin());
    return contents;
}
