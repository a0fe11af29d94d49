// TSubsetHexConverter: the default conversion between a 16-bit Intel HEX subset and raw bytes.
#include "engine/subset_hex_converter.h"

#include <algorithm>
#include <utility>

#include "engine/hex_text.h"

namespace {

constexpr std::string_view kEndRecord = ":00000001FF";

// Reads the hex field at the 1-based character positions first .. first + width - 1. A line that
// ends early gives a shorter field; no characters at all, or any non-hex one, make it unreadable.
bool readField(std::string_view line, std::size_t first, std::size_t width, unsigned& value) {
    if (first > line.size()) {
        return false;
    }
    value = 0;
    for (const char c : line.substr(first - 1, width)) {
        const int digit = kHexDigitValue[static_cast<unsigned char>(c)];
        if (digit < 0) {
            return false;
        }
        value = value * 16 + static_cast<unsigned>(digit);
    }
    return true;
}

}  // namespace

void TSubsetHexConverter::SetHEX(std::string text) {
    if (text == hex_) {
        return;
    }
    hex_ = std::move(text);
    cur_addr_ = 0;
    bin_ = hexToBin();
}

void TSubsetHexConverter::SetBIN(std::string bytes) {
    if (bytes == bin_) {
        return;
    }
    cur_addr_ = 0;
    bin_ = std::move(bytes);
    if (bin_.size() > MaxBinSize) {
        hex_.clear();
        status_ = TConvertStatus::csTooLarge;
        return;
    }
    hex_ = binToHex();
}

void TSubsetHexConverter::appendFill(std::string& s, std::size_t n) {
    s.append(n, static_cast<char>(fill_));
    cur_addr_ = static_cast<std::uint16_t>(cur_addr_ + n);
}

std::string TSubsetHexConverter::binToHex() {
    const std::string_view bin = bin_;
    // Below one byte per line the loop could not advance.
    const std::size_t per_line = hex_len_ < 1 ? 1 : static_cast<std::size_t>(hex_len_);
    const std::size_t longest_line = recordLineLength(per_line);

    std::string text(((bin.size() + per_line - 1) / per_line + 1) * longest_line + kEndRecord.size(), '\0');
    char* out = text.data();
    // The offset runs one past cur_addr_'s range: a full 64 KiB image ends at 0x10000.
    std::size_t offset = 0;
    do {
        const std::string_view chunk = bin.substr(offset, per_line);
        if (chunk.size() < per_line || !allBytesAre(chunk, static_cast<char>(fill_))) {
            out = putRecord(out, 0, cur_addr_, chunk);
        }
        offset += chunk.size();
        cur_addr_ = static_cast<std::uint16_t>(cur_addr_ + chunk.size());
    } while (offset < bin.size());
    out += kEndRecord.copy(out, kEndRecord.size());
    text.resize(static_cast<std::size_t>(out - text.data()));
    status_ = TConvertStatus::csOk;
    return text;
}

std::string TSubsetHexConverter::hexToBin() {
    std::string result;
    status_ = TConvertStatus::csOk;
    fault_ = TSubsetFault::sfNone;
    fault_line_ = 0;
    bool end_seen = false;
    const std::string_view text = hex_;
    // Two text digits per byte; holes may need more, and append grows the rest.
    result.reserve(text.size() / 2);
    const auto is_break = [](char c) { return c == '\r' || c == '\n'; };
    std::size_t pos = 0;
    std::size_t line_number = 1;
    while (pos < text.size()) {
        const std::size_t line_end =
            static_cast<std::size_t>(std::find_if(text.begin() + pos, text.end(), is_break) - text.begin());
        const std::string_view line = text.substr(pos, line_end - pos);
        if (line == kEndRecord) {
            end_seen = true;
            break;
        }
        fault_running_address_ = cur_addr_;
        parseRecord(line, result);
        if (status_ != TConvertStatus::csOk) {
            fault_line_ = line_number;
            fault_pos_ = pos;
            fault_length_ = line.size();
            fault_ = faultOf(line);
            break;
        }
        if (result.size() > MaxHexToBinSize) {
            status_ = TConvertStatus::csTooLarge;
            break;
        }
        pos = line_end;
        if (pos < text.size()) {
            pos += (text[pos] == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ? 2 : 1;
        }
        ++line_number;
    }
    if (status_ == TConvertStatus::csOk && !end_seen) {
        status_ = TConvertStatus::csNoTerminator;
    }
    if (status_ == TConvertStatus::csInvalidSymbol || status_ == TConvertStatus::csInvalidCRC ||
        status_ == TConvertStatus::csTooLarge) {
        result.clear();
    }
    return result;
}

// Why the line that parseRecord refused is bad; status_ tells most of it.
TSubsetFault TSubsetHexConverter::faultOf(std::string_view line) const {
    switch (status_) {
        case TConvertStatus::csInvalidCRC:
            return TSubsetFault::sfBadChecksum;
        case TConvertStatus::csUnsupportedRec:
            return TSubsetFault::sfRecordType;
        default:
            break;
    }
    if (line.empty()) {
        return TSubsetFault::sfEmptyLine;
    }
    unsigned count = 0;
    unsigned address = 0;
    unsigned type = 0;
    if (line[0] == ':' && readField(line, 2, 2, count) && readField(line, 4, 4, address) &&
        readField(line, 8, 2, type) && address < fault_running_address_) {
        return TSubsetFault::sfAddressBelow;
    }
    return TSubsetFault::sfNotARecord;
}

void TSubsetHexConverter::parseRecord(std::string_view line, std::string& bytes) {
    status_ = TConvertStatus::csInvalidSymbol;
    if (line.empty() || line[0] != ':') {
        return;
    }
    unsigned count = 0;
    unsigned address = 0;
    unsigned type = 0;
    if (!readField(line, 2, 2, count) || !readField(line, 4, 4, address) || !readField(line, 8, 2, type)) {
        return;
    }
    if (type != 0) {
        status_ = TConvertStatus::csUnsupportedRec;
        return;
    }
    if (cur_addr_ < address) {
        appendFill(bytes, address - cur_addr_);
    } else if (cur_addr_ > address) {
        // The record goes back or overlaps an earlier one.
        return;
    }
    unsigned sum = count + (address >> 8) + (address & 0xFF);
    // Bytes of a record that turns out bad do no harm: a bad record empties the whole result.
    const std::size_t start = bytes.size();
    bytes.resize(start + count);
    for (unsigned i = 0; i < count; ++i) {
        unsigned byte = 0;
        if (!readField(line, 10 + 2 * i, 2, byte)) {
            return;
        }
        sum += byte;
        bytes[start + i] = static_cast<char>(byte);
    }
    unsigned checksum = 0;
    if (!readField(line, 10 + 2 * count, 2, checksum)) {
        return;
    }
    sum += checksum;
    status_ = (sum & 0xFF) == 0 ? TConvertStatus::csOk : TConvertStatus::csInvalidCRC;
    cur_addr_ = static_cast<std::uint16_t>(cur_addr_ + count);
}
