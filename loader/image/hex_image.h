#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "files/run_folder.h"

class Console;
class HexInputFile;

// A byte image of fixed maximum size, preset to a fill byte, with a current size counted
// from address 0. Every firmware and EEPROM image of vantrel is one.
class HexImage {
public:
    static constexpr unsigned MAX_BYTES_PER_LINE = 16;
    enum RecordType : uint8_t { RecordType_Data = 0, RecordType_EOF = 1 };

    HexImage(uint32_t max_size, uint8_t fill);
    HexImage(const HexImage&) = delete;
    HexImage& operator=(const HexImage&) = delete;

    uint32_t getSize() const { return loaded_image_size; }
    void setSize(uint32_t size);
    uint8_t& operator[](uint32_t index);
    uint8_t* toArray() { return image.get(); }
    const uint8_t* toArray() const { return image.get(); }
    int32_t compare(const HexImage& other) const;
    // The console hex dump of the contents, sent on at once.
    void print(Console& console) const;

    // What a load does with data at or past the maximum size: refuse it, or, for the image of
    // an EEPROM part, leave it out where it repeats the image byte for byte (a read of the part
    // through a larger type shows it so), and refuse it elsewhere.
    enum PastEnd { PastEnd_Refused, PastEnd_RepeatDropped };
    // File names count from `folder`; messages show them as given.
    void loadHexFile(const char* filename, const RunFolder& folder);
    void loadHexFile(HexInputFile& file, PastEnd past_end = PastEnd_Refused);
    // Whether the last load left out a repeat of the image.
    bool repeatDropped() const { return repeat_dropped; }
    void saveHexFile(const char* filename, const RunFolder& folder) const;
    // The bytes up to the current size as saveHexFile writes them, for images of at most
    // 64 KiB (the writer's addresses are 16 bits wide).
    std::string hexText() const;
    void saveAsCSourceFile(const char* filename, const RunFolder& folder) const;

private:
    // Intel HEX parsing steps; each throws VantrelError on text that is not a hex digit.
    static uint8_t getHex(const char*& text);
    static uint8_t get2Hex(const char*& text);
    static uint16_t get4Hex(const char*& text);
    enum RecordResult { Record_Loaded, Record_End, Record_EndOfFile, Record_ReadError };
    // The extended address records read so far: the base of each kind, and which came last.
    struct AddressBase {
        uint32_t segment = 0;
        uint32_t linear = 0;
        bool segment_last = false;
    };
    // The data past the maximum size that a load may leave out, by address from there.
    struct PastEndData {
        // Set where the data past the end may be a repeat; the refusal then names the file.
        const char* filename = nullptr;
        std::vector<uint8_t> value;
        std::vector<bool> given;
    };
    // Reads and handles one line. Record_End: the end record; Record_EndOfFile: the file ended
    // before it.
    RecordResult loadHexRecord(const HexInputFile& file, AddressBase& base, PastEndData& past_end);
    // Leaves out the data past the end where it repeats the image; throws where it does not.
    void dropRepeat(const PastEndData& past_end);

    static unsigned writeHexRecord(std::string& text, RecordType type, unsigned maxNumBytes, unsigned offset,
                                   const uint8_t* data);
    static void writeEol(std::string& text);
    void writeCSourceFile(const char* filename, const RunFolder& folder) const;

    uint32_t loaded_image_size = 0;
    bool repeat_dropped = false;
    const uint32_t max_image_size;
    std::unique_ptr<uint8_t[]> image;
};
