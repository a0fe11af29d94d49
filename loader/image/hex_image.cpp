#include "image/hex_image.h"

#include <cstring>
#include <new>

#include "console/console.h"
#include "error/vantrel_error.h"
#include "image/hex_dump.h"

HexImage::HexImage(uint32_t max_size, uint8_t fill) : max_image_size(max_size) {
    image.reset(new (std::nothrow) uint8_t[max_size]);
    if (!image) {
        throw VantrelError("Failed to allocate array");
    }
    memset(image.get(), fill, max_size);
}

void HexImage::setSize(uint32_t size) {
    // Every later access trusts the current size, so it must never pass the array's end.
    if (size > max_image_size) {
        throw VantrelError("Image size %u is above the maximum size %u", size, max_image_size);
    }
    loaded_image_size = size;
}

uint8_t& HexImage::operator[](uint32_t index) {
    if (index >= loaded_image_size) {
        throw VantrelError("Array index out of range");
    }
    return image[index];
}

int32_t HexImage::compare(const HexImage& other) const {
    if (loaded_image_size != other.loaded_image_size) {
        throw VantrelError("Images are not the same size");
    }
    return memcmp(image.get(), other.image.get(), loaded_image_size);
}

void HexImage::print(Console& console) const {
    console.write(hexDump(image.get(), loaded_image_size, 0));
    // A failed console is found out where the run looks for a stop, not here.
    console.flush();
}
