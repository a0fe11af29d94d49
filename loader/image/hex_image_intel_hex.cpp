#include <algorithm>

#include "files/checked_output_file.h"
#include "image/hex_image.h"
#include "image/hex_input_file.h"
#include "error/vantrel_error.h"

namespace {

// fgets keeps the terminator in the buffer, so a line is taken in pieces of 199 characters.
constexpr int LINE_BUFFER_SIZE = 200;

constexpr uint8_t RECORD_EXTENDED_SEGMENT_ADDRESS = 0x02;
constexpr uint8_t RECORD_START_SEGMENT_ADDRESS = 0x03;
constexpr uint8_t RECORD_EXTENDED_LINEAR_ADDRESS = 0x04;
constexpr uint8_t RECORD_START_LINEAR_ADDRESS = 0x05;

// Reads one line as fgets does, at most LINE_BUFFER_SIZE - 1 characters with its line end, but
// ends it at CR, LF or CR LF alike and stores that end as a single '\n'. Returns false when
// nothing could be read.
bool readLine(FILE* file, char (&line)[LINE_BUFFER_SIZE]) {
    int length = 0;
    while (length < LINE_BUFFER_SIZE - 1) {
        const int c = getc(file);
        if (c == EOF) {
            break;
        }
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                const int next = getc(file);
                if (next != '\n' && next != EOF) {
                    ungetc(next, file);
                }
            }
            line[length++] = '\n';
            break;
        }
        line[length++] = static_cast<char>(c);
    }
    line[length] = '\0';
    return length > 0;
}

// The writer's address field is 16 bits wide and it writes no extended address records.
constexpr uint32_t MAX_SAVED_IMAGE_SIZE = 0x10000;

}  // namespace

uint8_t HexImage::getHex(const char*& text) {
    const char c = *text;
    uint8_t value;
    if (c >= '0' && c <= '9') {
        value = c - '0';
    } else if (c >= 'A' && c <= 'F') {
        value = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
        value = c - 'a' + 10;
    } else {
        throw VantrelError("Illegal hex character");
    }
    text++;
    return value;
}

uint8_t HexImage::get2Hex(const char*& text) {
    const uint8_t high = getHex(text);
    return static_cast<uint8_t>(high << 4 | getHex(text));
}

uint16_t HexImage::get4Hex(const char*& text) {
    const uint8_t high = get2Hex(text);
    return static_cast<uint16_t>(high << 8 | get2Hex(text));
}

void HexImage::loadHexFile(const char* filename) {
    loadHexFile(HexInputFile(filename));
}

void HexImage::loadHexFile(const HexInputFile& input) {
    loaded_image_size = 0;
    FILE* file = input.stream();
    const char* filename = input.name();
    if (file == nullptr) {
        throw VantrelError("Failed to open hex file for reading '%s'", filename);
    }

    uint32_t address_base = 0;
    RecordResult result;
    do {
        result = loadHexRecord(file, address_base);
    } while (result == Record_Loaded);
    // Stopping quietly here would leave the rest of the file unread and the image cut short.
    if (result == Record_ReadError) {
        throw VantrelError("Failed to read hex file '%s'", filename);
    }
    // Only the end record shows that the file is whole: one cut at a line end reads as valid.
    if (result == Record_EndOfFile) {
        throw VantrelError("No end record in hex file '%s'", filename);
    }
}

HexImage::RecordResult HexImage::loadHexRecord(FILE* file, uint32_t& address_base) {
    char line[LINE_BUFFER_SIZE];
    if (!readLine(file, line)) {
        return ferror(file) ? Record_ReadError : Record_EndOfFile;
    }
    const char* text = line;
    while (*text == ' ' || *text == '\t') {
        text++;
    }
    if (*text == '\0') {
        // Blanks without a line end: the file's last line, or the first piece of an overlong
        // line whose rest is read next. Anything else is a NUL byte, which the ':' test refuses.
        if (feof(file)) {
            return Record_EndOfFile;
        }
        if (text - line == LINE_BUFFER_SIZE - 1) {
            return Record_Loaded;
        }
    }
    if (*text != ':') {
        throw VantrelError("Expected ':' in hex file");
    }
    text++;

    const uint8_t count = get2Hex(text);
    const uint16_t address = get4Hex(text);
    const uint8_t type = get2Hex(text);
    uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
    const auto checkChecksum = [&text, &sum] {
        if (get2Hex(text) != static_cast<uint8_t>(-sum)) {
            throw VantrelError("Illegal checksum in hex file");
        }
    };

    switch (type) {
        case RecordType_EOF:
            // Only the two digits after the type are examined: they must read FF.
            if (get2Hex(text) != 0xFF) {
                throw VantrelError("Illegal checksum in hex file");
            }
            return Record_End;

        case RecordType_Data: {
            uint64_t byte_address = uint64_t{address_base} + address;
            for (unsigned i = 0; i < count; i++, byte_address++) {
                const uint8_t value = get2Hex(text);
                sum = static_cast<uint8_t>(sum + value);
                if (byte_address >= max_image_size) {
                    throw VantrelError("Address too large when loading hex file");
                }
                loaded_image_size = std::max(loaded_image_size, static_cast<uint32_t>(byte_address + 1));
                image[byte_address] = value;
            }
            checkChecksum();
            return Record_Loaded;
        }

        case RECORD_EXTENDED_SEGMENT_ADDRESS:
        case RECORD_EXTENDED_LINEAR_ADDRESS: {
            if (count != 2) {
                throw VantrelError("Illegal extended address record in hex file");
            }
            const uint16_t value = get4Hex(text);
            sum = static_cast<uint8_t>(sum + (value >> 8) + (value & 0xFF));
            checkChecksum();
            address_base =
                type == RECORD_EXTENDED_LINEAR_ADDRESS ? uint32_t{value} << 16 : uint32_t{value} << 4;
            return Record_Loaded;
        }

        case RECORD_START_SEGMENT_ADDRESS:
        case RECORD_START_LINEAR_ADDRESS:
            // An execution start address means nothing for a memory image; only its form is checked.
            for (unsigned i = 0; i < count; i++) {
                sum = static_cast<uint8_t>(sum + get2Hex(text));
            }
            checkChecksum();
            return Record_Loaded;

        default:
            throw VantrelError("Unsupported record type %02X in hex file", type);
    }
}

void HexImage::saveHexFile(const char* filename) const {
    if (loaded_image_size > MAX_SAVED_IMAGE_SIZE) {
        throw VantrelError("Image too large for hex file '%s'", filename);
    }
    CheckedOutputFile file(filename, "hex");
    file.print("%s", hexText().c_str());
    // The backup taken before programming must survive whatever happens to the board next.
    file.close();
}

std::string HexImage::hexText() const {
    std::string text;
    uint32_t address = 0;
    uint32_t remaining = loaded_image_size;
    while (remaining > 0) {
        const unsigned written =
            writeHexRecord(text, RecordType_Data, remaining, address, image.get() + address);
        remaining -= written;
        address += written;
    }
    writeEol(text);
    return text;
}

unsigned HexImage::writeHexRecord(std::string& text, RecordType type, unsigned maxNumBytes, unsigned offset,
                                  const uint8_t* data) {
    const unsigned n = std::min(maxNumBytes, MAX_BYTES_PER_LINE);
    char field[16];
    snprintf(field, sizeof field, ":%02X%04X%02X", n, offset, static_cast<unsigned>(type));
    text += field;
    unsigned sum = n + (offset >> 8) + (offset & 0xFF) + type;
    for (unsigned i = 0; i < n; i++) {
        snprintf(field, sizeof field, "%02X", data[i]);
        text += field;
        sum += data[i];
    }
    snprintf(field, sizeof field, "%02X\n", static_cast<uint8_t>(-sum));
    text += field;
    return n;
}

void HexImage::writeEol(std::string& text) {
    writeHexRecord(text, RecordType_EOF, 0, 0, nullptr);
}
