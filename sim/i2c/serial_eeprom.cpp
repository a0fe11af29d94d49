#include "i2c/serial_eeprom.h"

#include <algorithm>

namespace fx2sim {

namespace {

// The 24LC04 (512 bytes) takes its address bit 8 from the control byte; the larger parts
// with a one-byte address would take more bits the same way.
std::uint8_t blockBits(const EepromPart& part) {
    if (part.hasTwoByteAddress() || part.size <= 256) return 0;
    return static_cast<std::uint8_t>(part.size / 256 - 1);
}

constexpr std::uint8_t PIN_BITS = 0x07;

std::uint8_t ignoredBits(const EepromPart& part, AddressPins pins, std::uint8_t block_bits) {
    if (part.hasTwoByteAddress() || pins == AddressPins::Decoded) return 0;
    return PIN_BITS & ~block_bits;
}

}  // namespace

SerialEeprom::SerialEeprom(EepromContents& memory, bool write_protected, SimTime write_cycle,
                           AddressPins pins)
    : memory_(memory),
      write_protected_(write_protected),
      write_cycle_(write_cycle),
      block_bits_(blockBits(memory.part())),
      ignored_bits_(ignoredBits(memory.part(), pins, block_bits_)),
      page_(memory.part().page_size) {}

void SerialEeprom::start() {
    state_ = State::Unaddressed;
    page_filled_ = false;
}

bool SerialEeprom::select(std::uint8_t address, bool read, SimTime at) {
    const bool two_byte = memory_.part().hasTwoByteAddress();
    const std::uint8_t base = two_byte ? TWO_BYTE_ADDRESS_BASE : ONE_BYTE_ADDRESS_BASE;
    if ((address & ~(block_bits_ | ignored_bits_)) != base || at < busy_until_) {
        state_ = State::Unaddressed;
        return false;
    }
    block_ = address & block_bits_;
    if (read) {
        state_ = State::Reading;
    } else {
        state_ = two_byte ? State::AddressHigh : State::AddressLow;
        if (!two_byte) address_ = static_cast<std::uint32_t>(block_) << 8;
    }
    return true;
}

bool SerialEeprom::write(std::uint8_t byte) {
    switch (state_) {
        case State::Unaddressed:
            return false;
        case State::AddressHigh:
            address_ = static_cast<std::uint32_t>(byte) << 8;
            state_ = State::AddressLow;
            return true;
        case State::AddressLow: {
            address_ = ((address_ & ~0xFFu) | byte) & addressMask();
            const std::size_t page_size = page_.size();
            page_start_ = address_ & ~static_cast<std::uint32_t>(page_size - 1);
            memory_.read(static_cast<std::uint16_t>(page_start_), page_);
            page_filled_ = false;
            state_ = State::Writing;
            return true;
        }
        case State::Writing: {
            const std::uint32_t page_size = static_cast<std::uint32_t>(page_.size());
            const std::uint32_t offset = address_ - page_start_;
            page_[offset] = byte;
            page_filled_ = true;
            address_ = page_start_ + (offset + 1) % page_size;
            return true;
        }
        case State::Reading:
            // The part is sending; a byte from the master here is a protocol error it ignores.
            return false;
    }
    return false;
}

std::uint8_t SerialEeprom::read(bool master_acks) {
    if (state_ != State::Reading) return 0xFF;
    std::uint8_t byte = 0;
    memory_.read(static_cast<std::uint16_t>(address_), {&byte, 1});
    address_ = (address_ + 1) & addressMask();
    if (!master_acks) state_ = State::Unaddressed;
    return byte;
}

bool SerialEeprom::holdsDataLow() const {
    if (state_ != State::Reading) return false;
    std::uint8_t next = 0;
    memory_.read(static_cast<std::uint16_t>(address_), {&next, 1});
    return (next & 0x80) == 0;
}

void SerialEeprom::stop(SimTime at) {
    if (state_ == State::Writing && page_filled_ && !write_protected_) {
        memory_.write(static_cast<std::uint16_t>(page_start_), page_);
        busy_until_ = at + write_cycle_;
    }
    state_ = State::Unaddressed;
    page_filled_ = false;
}

}  // namespace fx2sim
