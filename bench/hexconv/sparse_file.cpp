// Writes the benchmark's HEX file of many small records: one data byte at every even address
// from 0 to 0xFFFFFE (8,388,608 records, each followed by a one-byte hole), with a type 04 record
// at each 64 KiB, LF line ends and the end record: 117 MB of text for a 16 MiB image. Readers that
// keep something per record or per range grow with the record count, not with the image. Also
// writes the image that it gives with the fill byte FF, to check the outputs against.
// Usage: hexconv_sparse_file HEX_FILE BIN_FILE
#include <cstdio>
#include <string>

namespace {

void putRecord(std::string& text, unsigned type, unsigned address, const unsigned char* bytes,
               unsigned count) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    unsigned sum = count + (address >> 8) + (address & 0xFF) + type;
    const auto put = [&](unsigned value) {
        text += kDigits[(value >> 4) & 0xF];
        text += kDigits[value & 0xF];
    };
    text += ':';
    put(count);
    put(address >> 8);
    put(address);
    put(type);
    for (unsigned i = 0; i < count; ++i) {
        put(bytes[i]);
        sum += bytes[i];
    }
    put(0x100 - (sum & 0xFF));
    text += '\n';
}

bool writeFile(const char* name, const std::string& contents) {
    std::FILE* out = std::fopen(name, "wb");
    const bool written =
        out != nullptr && std::fwrite(contents.data(), 1, contents.size(), out) == contents.size();
    if (out == nullptr || std::fclose(out) != 0 || !written) {
        std::perror(name);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: hexconv_sparse_file HEX_FILE BIN_FILE\n");
        return 2;
    }
    std::string text;
    std::string image(0xFFFFFF, '\xFF');
    for (unsigned upper = 0; upper < 0x100; ++upper) {
        if (upper != 0) {
            const unsigned char value[] = {0, static_cast<unsigned char>(upper)};
            putRecord(text, 0x04, 0, value, 2);
        }
        for (unsigned low = 0; low < 0x10000; low += 2) {
            // Varied bytes, so that a reader that mixes them up shows it.
            const unsigned address = upper * 0x10000 + low;
            const auto byte = static_cast<unsigned char>(address / 2 * 7 + upper);
            putRecord(text, 0x00, low, &byte, 1);
            image[address] = static_cast<char>(byte);
        }
    }
    text += ":00000001FF\n";
    return writeFile(argv[1], text) && writeFile(argv[2], image) ? 0 : 1;
}
