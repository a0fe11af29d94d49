// The extended mode's Intel HEX writer: images up to 16 MiB, with extended linear address records
// (type 04) where the upper 16 bits of the address change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/large_buffer.h"

// Where the writer takes the image from, in order: the next bytes, as many as are at hand, valid
// until the next call; empty at the end of the image. It may throw; the exception goes on.
using TImageSource = std::function<std::string_view()>;

// Writes the text piece by piece, so that neither a large image nor its text needs to be in memory
// whole. Lines as the default engine writes them: a chunk of HexLen bytes that all equal the fill
// byte gives no line, the last chunk of the image is always written, the text ends with the end
// record and no line end. Chunks also end at every 64 KiB boundary, so no data record crosses one,
// and a short chunk there that is all fill is left out like a whole one. An image of up to 64 KiB
// thus gives exactly the default engine's text; an empty image gives no text at all.
class TExtendedHexWriter {
public:
    // hex_len below 1 counts as 1, above 255 as 255. The image's first byte goes to address start
    // (its chunks count from there); start and the image must end at or below 4 GiB.
    TExtendedHexWriter(TImageSource source, std::uint8_t fill, std::int32_t hex_len, std::uint32_t start = 0);
    // The whole image at once; bin must outlive the writer.
    TExtendedHexWriter(std::string_view bin, std::uint8_t fill, std::int32_t hex_len,
                       std::uint32_t start = 0);

    // The next piece of text, valid until the next call; empty once all has been handed out.
    std::string_view Next();

private:
    bool takeChunk(std::size_t wanted, std::string_view& chunk, bool& last);
    bool writeChunk(char*& out);
    char* putChunk(char* out, std::string_view chunk, bool last);

    TImageSource source_;
    std::string_view pending_;          // what the source gave and no chunk has taken yet
    std::array<char, 255> gathered_{};  // a chunk from more than one piece of the source
    char fill_;
    std::size_t per_line_;
    std::size_t start_;
    std::size_t offset_;
    std::uint32_t upper_ = 0;
    bool finished_ = false;
    LargeBuffer buffer_;
};

// The whole text at once.
std::string extendedBinToHex(std::string_view bin, std::uint8_t fill, std::int32_t hex_len,
                             std::uint32_t start = 0);
