// The extended mode's Intel HEX reader.
#include "engine/extended_hex_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include "engine/hex_text.h"

namespace {

struct DataRecord {
    std::size_t line = 0;
    std::uint64_t address = 0;
    unsigned count = 0;
    std::array<char, 255> bytes{};
};

// Goes through the text line by line, checks every record, keeps track of the extended addresses
// and hands out the data records with their absolute addresses. The text may come in parts that
// each end with a line end, the last one excepted.
class RecordWalker {
public:
    explicit RecordWalker(std::string_view text = {}) : text_(text) {}

    // The next part of the text; the lines and addresses go on from the part before.
    void setText(std::string_view text) {
        text_ = text;
        pos_ = 0;
    }

    // The next data record that holds at least one byte; false at the end of the part, at the end
    // record, or at a fault.
    bool next(DataRecord& record);

    // The end record or a fault came: no more records.
    bool ended() const { return ended_; }
    TExtendedFault fault() const { return fault_; }
    std::size_t line() const { return line_; }
    unsigned faultType() const { return fault_type_; }
    std::uint32_t typesSeen() const { return types_seen_; }
    const std::optional<std::uint32_t>& startSegment() const { return start_segment_; }
    const std::optional<std::uint32_t>& startLinear() const { return start_linear_; }

private:
    bool fail(TExtendedFault fault, unsigned type = 0) {
        fault_ = fault;
        fault_type_ = type;
        return end();
    }
    bool end() {
        ended_ = true;
        pos_ = text_.size();
        return false;
    }
    bool needCount(unsigned count, unsigned wanted, unsigned type) {
        return count == wanted || fail(TExtendedFault::efBadCount, type);
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    std::size_t line_ = 1;
    std::uint64_t segment_base_ = 0;
    std::uint64_t linear_base_ = 0;
    // Whether the later of the two kinds of extended address record was a segment one.
    bool segment_last_ = false;
    bool ended_ = false;
    TExtendedFault fault_ = TExtendedFault::efNone;
    unsigned fault_type_ = 0;
    std::uint32_t types_seen_ = 0;
    std::optional<std::uint32_t> start_segment_;
    std::optional<std::uint32_t> start_linear_;
};

bool RecordWalker::next(DataRecord& record) {
    const std::size_t size = text_.size();
    while (!ended_ && pos_ < size) {
        const char first = text_[pos_];
        if (first == '\n' || first == '\r') {
            ++line_;
            pos_ += (first == '\r' && pos_ + 1 < size && text_[pos_ + 1] == '\n') ? 2 : 1;
            continue;
        }
        const char* p = text_.data() + pos_;
        const std::size_t left = size - pos_;
        if (first != ':' || left < 11) {
            return fail(TExtendedFault::efNotARecord);
        }
        const unsigned count = hexPairAt(p + 1);
        if (count >= kBadHexPair) {
            return fail(TExtendedFault::efNotARecord);
        }
        const std::size_t length = 11 + 2 * std::size_t{count};
        if (left < length || (left > length && p[length] != '\r' && p[length] != '\n')) {
            return fail(TExtendedFault::efNotARecord);
        }
        const unsigned high = hexPairAt(p + 3);
        const unsigned low = hexPairAt(p + 5);
        const unsigned type = hexPairAt(p + 7);
        const unsigned checksum = hexPairAt(p + 9 + 2 * count);
        unsigned sum = count + high + low + type + checksum;
        const bool digits = decodeHexBytes(p + 9, count, record.bytes.data(), sum);
        if (!digits || ((high | low | type | checksum) & kBadHexPair) != 0) {
            return fail(TExtendedFault::efNotARecord);
        }
        if ((sum & 0xFF) != 0) {
            return fail(TExtendedFault::efBadChecksum);
        }
        pos_ += length;
        const auto value16 = [&] {
            return static_cast<unsigned char>(record.bytes[0]) * 256u +
                   static_cast<unsigned char>(record.bytes[1]);
        };
        const auto value32 = [&] {
            return std::uint32_t{value16()} << 16 | static_cast<unsigned char>(record.bytes[2]) * 256u |
                   static_cast<unsigned char>(record.bytes[3]);
        };
        if (type <= 0x05) {
            types_seen_ |= 1u << type;
        }
        switch (type) {
            case 0x00: {
                if (count == 0) {
                    continue;
                }
                const unsigned offset = high * 256 + low;
                if ((segment_last_ ? linear_base_ : segment_base_) != 0) {
                    return fail(TExtendedFault::efMixedBases);
                }
                if (segment_last_ && offset + count > 0x10000) {
                    return fail(TExtendedFault::efSegmentCrossed);
                }
                record.line = line_;
                record.address = (segment_last_ ? segment_base_ : linear_base_) + offset;
                record.count = count;
                return true;
            }
            case 0x01:
                return needCount(count, 0, type) && end();
            case 0x02:
                if (!needCount(count, 2, type)) {
                    return false;
                }
                segment_base_ = std::uint64_t{value16()} << 4;
                segment_last_ = true;
                break;
            case 0x04:
                if (!needCount(count, 2, type)) {
                    return false;
                }
                linear_base_ = std::uint64_t{value16()} << 16;
                segment_last_ = false;
                break;
            case 0x03:
            case 0x05:
                if (!needCount(count, 4, type)) {
                    return false;
                }
                (type == 0x03 ? start_segment_ : start_linear_) = value32();
                break;
            default:
                return fail(TExtendedFault::efUnsupportedType, type);
        }
    }
    return false;
}

// The image being built, and which of its bytes below its end no data record has written yet
// (holes, which hold the fill byte until a record comes back for them): one bit per address,
// so that the memory follows the image however many records there are. Only a record that goes
// back below the end needs the bits; files whose records rise without gaps never touch them.
class ImageBuilder {
public:
    explicit ImageBuilder(char fill)
        : image_(std::make_unique<LargeBuffer>(kExtendedMaxImageSize)), fill_(fill) {}

    // Puts the record, which ends at or below kExtendedMaxImageSize, into the image; returns
    // false and sets conflict_address when it disagrees with a byte that an earlier record put
    // there.
    bool put(const DataRecord& record);

    std::uint64_t conflictAddress() const { return conflict_address_; }
    std::string_view image() const { return {image_->data(), size_}; }
    std::unique_ptr<LargeBuffer> release() { return std::move(image_); }
    std::unique_ptr<LargeBuffer> releaseHoles() { return std::move(holes_); }

private:
    bool isHole(std::size_t address) const { return (holes()[address / 64] >> (address % 64) & 1) != 0; }
    void fillHole(std::size_t address) { holes()[address / 64] &= ~(std::uint64_t{1} << (address % 64)); }
    void markHoles(std::size_t start, std::size_t end);
    std::uint64_t* holes() const { return reinterpret_cast<std::uint64_t*>(holes_->data()); }

    std::unique_ptr<LargeBuffer> image_;
    std::unique_ptr<LargeBuffer> holes_;  // made at the first hole
    std::size_t size_ = 0;
    char fill_;
    std::uint64_t conflict_address_ = 0;
};

bool ImageBuilder::put(const DataRecord& record) {
    const auto start = static_cast<std::size_t>(record.address);
    const std::size_t end = start + record.count;
    char* const image = image_->data();
    if (start >= size_) {
        // The usual case: the record lies above everything so far and cannot overlap.
        if (start > size_) {
            std::memset(image + size_, fill_, start - size_);
            markHoles(size_, start);
        }
    } else {
        for (std::size_t a = start; a < std::min(end, size_); ++a) {
            if (holes_ && isHole(a)) {
                fillHole(a);
            } else if (image[a] != record.bytes[a - start]) {
                conflict_address_ = a;
                return false;
            }
        }
    }
    std::memcpy(image + start, record.bytes.data(), record.count);
    size_ = std::max(size_, end);
    return true;
}

void ImageBuilder::markHoles(std::size_t start, std::size_t end) {
    if (!holes_) {
        holes_ = std::make_unique<LargeBuffer>(kExtendedMaxImageSize / 8);
    }
    std::uint64_t* const words = holes();
    for (; start < end && start % 64 != 0; ++start) {
        words[start / 64] |= std::uint64_t{1} << (start % 64);
    }
    for (; start + 64 <= end; start += 64) {
        words[start / 64] = ~std::uint64_t{0};
    }
    for (; start < end; ++start) {
        words[start / 64] |= std::uint64_t{1} << (start % 64);
    }
}

// The longest line that can be a record, and its line end: a part of the text this long without a
// line end cannot be one.
constexpr std::size_t kLongestRecordLine = 11 + 2 * 255 + 2;

// Where the part of a piece that ends with a complete line ends: after its last line end, unless
// that is a CR at the very end, which an LF in the next piece may join.
std::size_t completeLinesEnd(std::string_view piece) {
    std::size_t end = piece.find_last_of("\r\n");
    if (end != std::string_view::npos && piece[end] == '\r' && end + 1 == piece.size()) {
        end = end == 0 ? std::string_view::npos : piece.find_last_of("\r\n", end - 1);
    }
    return end == std::string_view::npos ? 0 : end + 1;
}

// What reads the lines that a PieceJoiner puts together.
class LineReader {
public:
    // Whole lines, each with its line end, but for the last line of the text.
    virtual void read(std::string_view lines) = 0;
    // No more text is wanted.
    virtual bool done() const = 0;

protected:
    ~LineReader() = default;
};

// Puts text that comes in pieces of any size together into whole lines.
class PieceJoiner {
public:
    // Hands the piece's whole lines to reader, the first one joined to the start that the piece
    // before left; false once the reader wants no more.
    bool feed(std::string_view piece, LineReader& reader);
    // Hands over the last line, which needs no line end.
    void finish(LineReader& reader) {
        if (!reader.done()) {
            readUnfinished(reader);
        }
    }

private:
    void readUnfinished(LineReader& reader) {
        reader.read(unfinished_);
        unfinished_.clear();
    }

    // The start of a line that the next piece goes on with: no line end in it, but for a CR at its
    // end that the next piece may join with an LF.
    std::string unfinished_;
};

bool PieceJoiner::feed(std::string_view piece, LineReader& reader) {
    if (!reader.done() && !unfinished_.empty() && unfinished_.back() == '\r' && !piece.empty()) {
        // The last piece ended with a CR: now it is known whether an LF belongs to it.
        if (piece.front() == '\n') {
            unfinished_ += '\n';
            piece.remove_prefix(1);
        }
        readUnfinished(reader);
    }
    if (reader.done()) {
        return false;
    }
    const std::size_t end = completeLinesEnd(piece);
    std::string_view lines = piece.substr(0, end);
    if (!unfinished_.empty() && !lines.empty()) {
        // The piece's first line end ends the unfinished line.
        const std::size_t first = lines.find_first_of("\r\n");
        const std::size_t first_end =
            first + (lines[first] == '\r' && lines.substr(first + 1, 1) == "\n" ? 2 : 1);
        unfinished_.append(lines.substr(0, first_end));
        lines.remove_prefix(first_end);
        readUnfinished(reader);
    }
    if (!reader.done()) {
        reader.read(lines);
    }
    unfinished_.append(piece.substr(end));
    if (unfinished_.size() > kLongestRecordLine && !reader.done()) {
        // No record is this long: reading it now reports the fault.
        readUnfinished(reader);
    }
    return !reader.done();
}

}  // namespace

struct TExtendedHexReader::State final : LineReader {
    explicit State(std::uint8_t fill) : image(static_cast<char>(fill)) {}

    // Reads whole lines until a fault or the end record.
    void read(std::string_view lines) override {
        walker.setText(lines);
        DataRecord record;
        while (result.Fault == TExtendedFault::efNone && walker.next(record)) {
            const std::uint64_t end = record.address + record.count;
            if (end > kExtendedMaxImageSize) {
                result.Fault = TExtendedFault::efTooLarge;
                result.Line = record.line;
                result.Address = end - 1;
            } else if (!image.put(record)) {
                result.Fault = TExtendedFault::efConflict;
                result.Line = record.line;
                result.Address = image.conflictAddress();
            }
        }
    }

    bool done() const override { return walker.ended() || result.Fault != TExtendedFault::efNone; }

    TExtendedHexResult result;
    ImageBuilder image;
    RecordWalker walker;
    PieceJoiner joiner;
    bool any_text = false;
};

TExtendedHexReader::TExtendedHexReader(std::uint8_t fill) : state_(std::make_unique<State>(fill)) {}

TExtendedHexReader::~TExtendedHexReader() = default;

bool TExtendedHexReader::Feed(std::string_view piece) {
    state_->any_text = state_->any_text || !piece.empty();
    return state_->joiner.feed(piece, *state_);
}

TExtendedHexResult TExtendedHexReader::Finish() {
    State& s = *state_;
    s.joiner.finish(s);
    if (s.walker.fault() != TExtendedFault::efNone) {
        s.result.Fault = s.walker.fault();
        s.result.Line = s.walker.line();
        s.result.Type = s.walker.faultType();
    } else if (s.result.Fault == TExtendedFault::efNone && !s.walker.ended()) {
        s.result.Fault = s.any_text ? TExtendedFault::efNoEndRecord : TExtendedFault::efEmptyText;
        s.result.Line = s.walker.line();
    }
    if (s.result.Fault == TExtendedFault::efNone) {
        s.result.BIN = s.image.image();
        s.result.Memory = s.image.release();
        s.result.HoleBits = s.image.releaseHoles();
        s.result.TypesSeen = s.walker.typesSeen();
        s.result.StartSegment = s.walker.startSegment();
        s.result.StartLinear = s.walker.startLinear();
    }
    return std::move(s.result);
}

struct TEarlierLineFinder::State final : LineReader {
    State(std::uint64_t address, std::size_t before_line) : address(address), before_line(before_line) {}

    void read(std::string_view lines) override {
        walker.setText(lines);
        DataRecord record;
        while (!done() && walker.next(record)) {
            if (record.line >= before_line) {
                passed = true;
            } else if (address >= record.address && address < record.address + record.count) {
                line = record.line;
            }
        }
    }

    bool done() const override { return line != 0 || passed || walker.ended(); }

    std::uint64_t address;
    std::size_t before_line;
    std::size_t line = 0;
    bool passed = false;
    RecordWalker walker;
    PieceJoiner joiner;
};

TEarlierLineFinder::TEarlierLineFinder(std::uint64_t address, std::size_t before_line)
    : state_(std::make_unique<State>(address, before_line)) {}

TEarlierLineFinder::~TEarlierLineFinder() = default;

bool TEarlierLineFinder::Feed(std::string_view piece) {
    return state_->joiner.feed(piece, *state_);
}

std::size_t TEarlierLineFinder::Finish() {
    state_->joiner.finish(*state_);
    return state_->line;
}

TExtendedHexResult extendedHexToBin(std::string_view text, std::uint8_t fill) {
    TExtendedHexReader reader(fill);
    reader.Feed(text);
    TExtendedHexResult result = reader.Finish();
    if (result.Fault == TExtendedFault::efConflict) {
        TEarlierLineFinder finder(result.Address, result.Line);
        finder.Feed(text);
        result.EarlierLine = finder.Finish();
    }
    return result;
}

namespace {

bool isHoleIn(const TExtendedHexResult& result, std::uint64_t address) {
    if (!result.HoleBits) {
        return false;
    }
    const auto* words = reinterpret_cast<const std::uint64_t*>(result.HoleBits->data());
    return (words[address / 64] >> (address % 64) & 1) != 0;
}

}  // namespace

TDataRanges dataRanges(const TExtendedHexResult& result, std::size_t listed) {
    TDataRanges ranges;
    const std::uint64_t size = result.BIN.size();
    std::uint64_t address = 0;
    while (address < size) {
        while (address < size && isHoleIn(result, address)) {
            ++address;
        }
        if (address == size) {
            break;
        }
        const std::uint64_t first = address;
        while (address < size && !isHoleIn(result, address)) {
            ++address;
        }
        if (ranges.Count < listed) {
            ranges.First.push_back({first, address - 1});
        }
        ++ranges.Count;
        ranges.Bytes += address - first;
    }
    return ranges;
}

bool holdsDataIn(const TExtendedHexResult& result, std::uint64_t first, std::uint64_t last) {
    for (std::uint64_t address = first; address <= last && address < result.BIN.size(); ++address) {
        if (!isHoleIn(result, address)) {
            return true;
        }
    }
    return false;
}
