#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Outcome of the last conversion of a TSubsetHexConverter.
enum class TConvertStatus : std::uint32_t {
    csOk = 0,
    // A line is not a usable data record (empty, no ':', a field missing or not hex, or an
    // address below the running address).
    csInvalidSymbol = 1,
    csInvalidCRC = 2,
    // A record of a type other than 00 (the exact end record line excepted).
    csUnsupportedRec = 3,
    // Every line was a good data record, but the end record never came.
    csNoTerminator = 4,
    // Binary data beyond the 16-bit address space, which cannot be written without extended
    // address records; or HEX text whose records, wrapping past FFFF, would give more than
    // MaxHexToBinSize bytes.
    csTooLarge = 5,
};

// Where and why the last HEX to binary conversion stopped, for a hint after its error.
enum class TSubsetFault : std::uint8_t {
    sfNone = 0,
    sfEmptyLine,
    sfNotARecord,    // no ':', or a field missing or not hex
    sfAddressBelow,  // the record's address lies below the end of the record before it
    sfBadChecksum,
    sfRecordType,  // a type other than 00, or the end record not written exactly as :00000001FF
};

// One memory image held both as Intel HEX text and as raw bytes. Assigning one form converts it
// into the other at once; Status() tells how that conversion ended.
class TSubsetHexConverter {
public:
    // The largest binary image that 16-bit record addresses can describe.
    static constexpr std::size_t MaxBinSize = 0x10000;
    // The largest binary image that HEX text may give; a conversion stops growing its result
    // once past it rather than fill memory.
    static constexpr std::size_t MaxHexToBinSize = 0x1000000;

    const std::string& HEX() const { return hex_; }
    void SetHEX(std::string text);

    const std::string& BIN() const { return bin_; }
    void SetBIN(std::string bytes);

    TConvertStatus Status() const { return status_; }

    // After a HEX text that did not convert: the fault, its line (from 1), the line's text (a
    // view into HEX()) and, for sfAddressBelow, the running address that the record fell below.
    TSubsetFault Fault() const { return fault_; }
    std::size_t FaultLine() const { return fault_line_; }
    std::string_view FaultText() const { return std::string_view(hex_).substr(fault_pos_, fault_length_); }
    std::uint16_t FaultRunningAddress() const { return fault_running_address_; }

    std::uint8_t Fill() const { return fill_; }
    void SetFill(std::uint8_t value) { fill_ = value; }

    std::int32_t HexLen() const { return hex_len_; }
    // Values above 255 are stored as 255 (the count field has two digits).
    void SetHexLen(std::int32_t value) { hex_len_ = value > 255 ? 255 : value; }

private:
    std::string hexToBin();
    std::string binToHex();
    void parseRecord(std::string_view line, std::string& bytes);
    TSubsetFault faultOf(std::string_view line) const;
    void appendFill(std::string& s, std::size_t n);

    std::uint16_t cur_addr_ = 0;
    std::string bin_;
    std::uint8_t fill_ = 0x00;
    std::int32_t hex_len_ = 16;
    TConvertStatus status_ = TConvertStatus::csOk;
    std::string hex_;
    TSubsetFault fault_ = TSubsetFault::sfNone;
    std::size_t fault_line_ = 0;
    std::size_t fault_pos_ = 0;
    std::size_t fault_length_ = 0;
    std::uint16_t fault_running_address_ = 0;
};
