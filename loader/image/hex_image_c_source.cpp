#include <algorithm>

#include "error/vantrel_error.h"
#include "files/checked_output_file.h"
#include "image/hex_image.h"

void HexImage::saveAsCSourceFile(const char* filename, const RunFolder& folder) const {
    try {
        writeCSourceFile(filename, folder);
    } catch (VantrelError& error) {
        // The output file's own errors carry no kind; every one of them is about the file.
        error.setKindUnlessKnown(ErrorKind::File);
        throw;
    }
}

void HexImage::writeCSourceFile(const char* filename, const RunFolder& folder) const {
    CheckedOutputFile file(filename, "C", folder);
    file.print("#include <stdint.h>\n");
    file.print("uint8_t image[] = {\n");
    uint32_t address = 0;
    uint32_t remaining = loaded_image_size;
    while (remaining > 0) {
        const uint32_t run = std::min(remaining, uint32_t{MAX_BYTES_PER_LINE});
        // Addresses past 0xFFFF simply get more digits; the comment is only a guide.
        file.print("   /* 0x%04X */ ", address);
        for (uint32_t i = 0; i < run; i++) {
            file.print("0x%02X, ", image[address + i]);
        }
        file.print("\n");
        remaining -= run;
        address += run;
    }
    file.print("};\n");
    // After a crash, the old copy or the new one whole, as with every file renamed into place.
    file.close();
}
