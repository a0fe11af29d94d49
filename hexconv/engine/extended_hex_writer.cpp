// The extended mode's Intel HEX writer.
#include "engine/extended_hex_writer.h"

#include <algorithm>
#include <utility>

#include "engine/hex_text.h"

namespace {

constexpr std::string_view kEndRecord = ":00000001FF";
constexpr std::size_t kSegmentSize = 0x10000;
// Text per piece: large enough that handing pieces on costs little (each write of a file costs
// more than its bytes), small enough to stay in the processor's caches.
constexpr std::size_t kPieceSize = 0x40000;

}  // namespace

TExtendedHexWriter::TExtendedHexWriter(TImageSource source, std::uint8_t fill, std::int32_t hex_len,
                                       std::uint32_t start)
    : source_(std::move(source)),
      fill_(static_cast<char>(fill)),
      per_line_(static_cast<std::size_t>(std::clamp(hex_len, 1, 255))),
      start_(start),
      offset_(start),
      // One more chunk may start when a piece is nearly full: an address record, a data record and
      // the end record.
      buffer_(kPieceSize + recordLineLength(2) + recordLineLength(per_line_) + kEndRecord.size()) {}

TExtendedHexWriter::TExtendedHexWriter(std::string_view bin, std::uint8_t fill, std::int32_t hex_len,
                                       std::uint32_t start)
    : TExtendedHexWriter(
          [bin, given = false]() mutable {
              const std::string_view all = given ? std::string_view() : bin;
              given = true;
              return all;
          },
          fill, hex_len, start) {}

std::string_view TExtendedHexWriter::Next() {
    if (finished_) {
        return {};
    }
    char* const start = buffer_.data();
    char* out = start;
    char* const full = start + kPieceSize;
    const std::size_t line_length = recordLineLength(per_line_);
    while (out < full) {
        // The usual case: whole lines' bytes at hand, within the 64 KiB of the one before, whose
        // address record is written already; as many as the piece takes, in one go.
        const std::size_t lines =
            std::min({pending_.size(), kSegmentSize - offset_ % kSegmentSize}) / per_line_;
        if (lines > 0 && offset_ >> 16 == upper_) {
            const std::size_t taken = std::min(lines, static_cast<std::size_t>(full - out) / line_length + 1);
            out = putDataRecords(out, pending_.data(), taken, per_line_,
                                 static_cast<std::uint16_t>(offset_ & 0xFFFF), fill_);
            pending_.remove_prefix(taken * per_line_);
            offset_ += taken * per_line_;
            continue;
        }
        if (!writeChunk(out)) {
            if (offset_ != start_) {
                out += kEndRecord.copy(out, kEndRecord.size());
            }
            finished_ = true;
            break;
        }
    }
    return {start, static_cast<std::size_t>(out - start)};
}

// The next wanted bytes of the image, fewer only at its end; false when none are left. last tells
// whether the image ends with a chunk shorter than wanted: only then does it matter.
bool TExtendedHexWriter::takeChunk(std::size_t wanted, std::string_view& chunk, bool& last) {
    if (pending_.empty()) {
        pending_ = source_();
    }
    if (pending_.size() >= wanted) {
        chunk = pending_.substr(0, wanted);
        pending_.remove_prefix(wanted);
    } else {
        std::size_t size = 0;
        while (size < wanted && !pending_.empty()) {
            const std::size_t part = std::min(wanted - size, pending_.size());
            pending_.copy(gathered_.data() + size, part);
            pending_.remove_prefix(part);
            size += part;
            if (pending_.empty() && size < wanted) {
                pending_ = source_();
            }
        }
        chunk = std::string_view(gathered_.data(), size);
    }
    if (chunk.size() < per_line_ && pending_.empty()) {
        // A short chunk is written even if it is all fill when nothing follows it; finding out
        // may replace what the source gave, so the chunk is kept apart first.
        if (chunk.data() != gathered_.data()) {
            chunk = std::string_view(gathered_.data(), chunk.copy(gathered_.data(), chunk.size()));
        }
        pending_ = source_();
    }
    last = chunk.size() < per_line_ && pending_.empty();
    return !chunk.empty();
}

// Writes the lines of the next chunk, if any; false once the whole image is written.
bool TExtendedHexWriter::writeChunk(char*& out) {
    const std::size_t segment_end = (offset_ / kSegmentSize + 1) * kSegmentSize;
    std::string_view chunk;
    bool last = false;
    if (!takeChunk(std::min(per_line_, segment_end - offset_), chunk, last)) {
        return false;
    }
    out = putChunk(out, chunk, last);
    return true;
}

// Writes the lines of the chunk at offset_, if it gives any, and moves on past it.
char* TExtendedHexWriter::putChunk(char* out, std::string_view chunk, bool last) {
    if (last || !allBytesAre(chunk, fill_)) {
        const auto upper = static_cast<std::uint32_t>(offset_ >> 16);
        if (upper != upper_) {
            const char value[] = {static_cast<char>(upper >> 8), static_cast<char>(upper & 0xFF)};
            out = putRecord(out, 0x04, 0, std::string_view(value, 2));
            upper_ = upper;
        }
        out = putRecord(out, 0x00, static_cast<std::uint16_t>(offset_ & 0xFFFF), chunk);
    }
    offset_ += chunk.size();
    return out;
}

std::string extendedBinToHex(std::string_view bin, std::uint8_t fill, std::int32_t hex_len,
                             std::uint32_t start) {
    TExtendedHexWriter writer(bin, fill, hex_len, start);
    std::string text;
    for (std::string_view piece = writer.Next(); !piece.empty(); piece = writer.Next()) {
        text.append(piece);
    }
    return text;
}
