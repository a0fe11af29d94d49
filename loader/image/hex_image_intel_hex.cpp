#include <algorithm>
#include <string>

#include "error/vantrel_error.h"
#include "files/checked_output_file.h"
#include "image/hex_image.h"
#include "image/hex_input_file.h"

namespace {

// The longest valid record has 255 data bytes: 521 characters. Blanks may stand around it, but a
// line far longer than that is no record, and reading it whole must end somewhere.
constexpr size_t MAX_LINE_LENGTH = 1024;

constexpr uint8_t RECORD_EXTENDED_SEGMENT_ADDRESS = 0x02;
constexpr uint8_t RECORD_START_SEGMENT_ADDRESS = 0x03;
constexpr uint8_t RECORD_EXTENDED_LINEAR_ADDRESS = 0x04;
constexpr uint8_t RECORD_START_LINEAR_ADDRESS = 0x05;

// A segment address covers 64 KiB; a data record under it must end inside them.
constexpr uint32_t SEGMENT_SIZE = 0x10000;

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Reads one line whole into `line`, without its line end; CR, LF and CR LF each end a line.
// `ended` tells whether a line end came. Returns false when nothing could be read.
bool readLine(const HexInputFile& file, std::string& line, bool& ended) {
    line.clear();
    ended = false;
    for (int c = file.get(); c != EOF; c = file.get()) {
        if (c == '\r' || c == '\n') {
            if (c == '\r') {
                const int next = file.get();
                if (next != '\n' && next != EOF) {
                    file.unget();
                }
            }
            ended = true;
            break;
        }
        if (line.size() == MAX_LINE_LENGTH) {
            throw VantrelError(ErrorKind::File, "Line too long in hex file");
        }
        line += static_cast<char>(c);
    }
    return ended || !line.empty();
}

// After a record's checksum only blanks may follow: anything else would be read as nothing,
// a second record on the line included.
void expectLineEnd(const char* text, const char* end) {
    while (text != end && isBlank(*text)) {
        text++;
    }
    if (text != end) {
        throw VantrelError(ErrorKind::File, "Text after the checksum in hex file");
    }
}

// The writer's address field is 16 bits wide and it writes no extended address records.
constexpr uint32_t MAX_SAVED_IMAGE_SIZE = 0x10000;

const char* const ADDRESS_TOO_LARGE = "Address too large when loading hex file";

VantrelError addressTooLarge(const char* filename, uint64_t address, uint32_t size) {
    VantrelError error(ErrorKind::File, "%s", ADDRESS_TOO_LARGE);
    char advice[200];
    snprintf(advice, sizeof advice,
             "Hint: '%s' has data at address 0x%04llX, past the end of a %u-byte EEPROM", filename,
             static_cast<unsigned long long>(address), size);
    error.setAdvice(advice);
    return error;
}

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
        throw VantrelError(ErrorKind::File, "Illegal hex character");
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

void HexImage::loadHexFile(const char* filename, const RunFolder& folder) {
    HexInputFile input(filename, folder);
    loadHexFile(input);
}

void HexImage::loadHexFile(HexInputFile& input, PastEnd past_end) {
    loaded_image_size = 0;
    repeat_dropped = false;
    const char* filename = input.name();
    if (!input.opened()) {
        throw VantrelError(ErrorKind::File, "Failed to open hex file for reading '%s'", filename);
    }
    // Read once, the file goes, however the reading ends.
    struct ClosedAfterReading {
        HexInputFile& input;
        ~ClosedAfterReading() { input.close(); }
    } closed_after_reading{input};

    AddressBase base;
    // A file that vantrel saved reaches no further than its writer can go.
    PastEndData beyond;
    if (past_end == PastEnd_RepeatDropped) {
        beyond.filename = filename;
        const uint32_t kept = MAX_SAVED_IMAGE_SIZE - std::min(max_image_size, MAX_SAVED_IMAGE_SIZE);
        beyond.value.resize(kept);
        beyond.given.resize(kept);
    }
    RecordResult result;
    do {
        result = loadHexRecord(input, base, beyond);
    } while (result == Record_Loaded);
    // Stopping quietly here would leave the rest of the file unread and the image cut short.
    if (result == Record_ReadError) {
        throw VantrelError(ErrorKind::File, "Failed to read hex file '%s'", filename);
    }
    // Only the end record shows that the file is whole: one cut at a line end reads as valid.
    if (result == Record_EndOfFile) {
        throw VantrelError(ErrorKind::File, "No end record in hex file '%s'", filename);
    }
    dropRepeat(beyond);
}

// Only once the whole file is read are the bytes below known: records come in any order and a
// later one may overwrite an earlier one.
void HexImage::dropRepeat(const PastEndData& past_end) {
    for (uint32_t offset = 0; offset < past_end.given.size(); offset++) {
        if (!past_end.given[offset]) {
            continue;
        }
        const uint32_t address = max_image_size + offset;
        if (past_end.value[offset] != image[address % max_image_size]) {
            throw addressTooLarge(past_end.filename, address, max_image_size);
        }
        repeat_dropped = true;
    }
}

HexImage::RecordResult HexImage::loadHexRecord(const HexInputFile& file, AddressBase& base,
                                               PastEndData& past_end) {
    std::string line;
    bool ended;
    const bool got_line = readLine(file, line, ended);
    if (file.readFailed()) {
        return Record_ReadError;
    }
    if (!got_line) {
        return Record_EndOfFile;
    }
    const char* text = line.c_str();
    const char* const end = text + line.size();
    while (text != end && isBlank(*text)) {
        text++;
    }
    // Blanks without a line end are the file's last line. An empty line, or one of blanks with
    // its line end, is refused below like any other line without ':', as is a NUL byte.
    if (text == end && !ended) {
        return Record_EndOfFile;
    }
    if (*text != ':') {
        throw VantrelError(ErrorKind::File, "Expected ':' in hex file");
    }
    text++;

    const uint8_t count = get2Hex(text);
    const uint16_t address = get4Hex(text);
    const uint8_t type = get2Hex(text);
    uint8_t sum = static_cast<uint8_t>(count + (address >> 8) + (address & 0xFF) + type);
    const auto checkChecksum = [&text, &sum, end] {
        if (get2Hex(text) != static_cast<uint8_t>(-sum)) {
            throw VantrelError(ErrorKind::File, "Illegal checksum in hex file");
        }
        expectLineEnd(text, end);
    };

    switch (type) {
        case RecordType_EOF:
            // Only the two digits after the type are examined: they must read FF.
            if (get2Hex(text) != 0xFF) {
                throw VantrelError(ErrorKind::File, "Illegal checksum in hex file");
            }
            expectLineEnd(text, end);
            return Record_End;

        case RecordType_Data: {
            // Tools disagree on how a segment and a linear address combine, and on where the bytes
            // of a record that runs past the end of its segment go: such a file is refused rather
            // than read one way of several.
            if ((base.segment_last ? base.linear : base.segment) != 0) {
                throw VantrelError(ErrorKind::File, "Segment and linear addresses mixed in hex file");
            }
            if (base.segment_last && uint32_t{address} + count > SEGMENT_SIZE) {
                throw VantrelError(ErrorKind::File, "Record runs past the end of its segment in hex file");
            }
            uint64_t byte_address = uint64_t{base.segment_last ? base.segment : base.linear} + address;
            for (unsigned i = 0; i < count; i++, byte_address++) {
                const uint8_t value = get2Hex(text);
                sum = static_cast<uint8_t>(sum + value);
                if (byte_address >= max_image_size) {
                    const uint64_t offset = byte_address - max_image_size;
                    if (past_end.filename == nullptr) {
                        throw VantrelError(ErrorKind::File, "%s", ADDRESS_TOO_LARGE);
                    }
                    if (offset >= past_end.given.size()) {
                        throw addressTooLarge(past_end.filename, byte_address, max_image_size);
                    }
                    past_end.value[offset] = value;
                    past_end.given[offset] = true;
                    continue;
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
                throw VantrelError(ErrorKind::File, "Illegal extended address record in hex file");
            }
            const uint16_t value = get4Hex(text);
            sum = static_cast<uint8_t>(sum + (value >> 8) + (value & 0xFF));
            checkChecksum();
            base.segment_last = type == RECORD_EXTENDED_SEGMENT_ADDRESS;
            if (base.segment_last) {
                base.segment = uint32_t{value} << 4;
            } else {
                base.linear = uint32_t{value} << 16;
            }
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
            throw VantrelError(ErrorKind::File, "Unsupported record type %02X in hex file", type);
    }
}

void HexImage::saveHexFile(const char* filename, const RunFolder& folder) const {
    if (loaded_image_size > MAX_SAVED_IMAGE_SIZE) {
        throw VantrelError(ErrorKind::File, "Image too large for hex file '%s'", filename);
    }
    try {
        CheckedOutputFile file(filename, "hex", folder);
        file.print("%s", hexText().c_str());
        // The backup taken before programming must survive whatever happens to the board next.
        file.close();
    } catch (VantrelError& error) {
        // The output file's own errors carry no kind; every one of them is about the file.
        error.setKindUnlessKnown(ErrorKind::File);
        throw;
    }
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
