#pragma once
// A 24LCxx-style serial EEPROM on the I2C bus, its bytes held in an EepromContents. The parts with
// a two-byte word address answer at 0x51, as FX2 boards strap them; those with a one-byte word
// address at 0x50, the 24LC04 also at 0x51 (the control byte's bit 0 being its address bit 8),
// or, when they ignore their address pins, at every address 1010xxx. Writes fill the part's page
// buffer, wrapping inside the page, and are stored at the STOP that ends them; a START instead of
// a STOP drops them. While the write cycle that follows runs, the part does not acknowledge its
// address.
// Reads are sequential from the address counter and wrap at the end of the part. A part that is
// sending (its address was acknowledged for reading, or its last byte by the master) drives the
// first bit of its next byte onto SDA until the master leaves a byte unacknowledged.

#include <cstdint>
#include <vector>

#include "fx2/sim_clock.h"
#include "i2c/eeprom_contents.h"
#include "i2c/i2c_bus.h"

namespace fx2sim {

class SerialEeprom final : public I2cTarget {
public:
    static constexpr std::uint8_t ONE_BYTE_ADDRESS_BASE = 0x50;
    static constexpr std::uint8_t TWO_BYTE_ADDRESS_BASE = 0x51;

    // A write-protected part acknowledges everything and stores nothing, as with its WP pin
    // tied high; no write cycle follows.
    // `pins` matters to the parts with a one-byte word address only.
    SerialEeprom(EepromContents& memory, bool write_protected, SimTime write_cycle, AddressPins pins);

    void start() override;
    bool select(std::uint8_t address, bool read, SimTime at) override;
    bool write(std::uint8_t byte) override;
    std::uint8_t read(bool master_acks) override;
    void stop(SimTime at) override;
    bool holdsDataLow() const override;

private:
    enum class State { Unaddressed, AddressHigh, AddressLow, Writing, Reading };

    std::uint32_t addressMask() const { return static_cast<std::uint32_t>(memory_.part().size - 1); }

    EepromContents& memory_;
    const bool write_protected_;
    const SimTime write_cycle_;
    // Control byte address bits that select a 256-byte block of a one-byte-address part.
    const std::uint8_t block_bits_;
    // Control byte address bits that the part does not look at.
    const std::uint8_t ignored_bits_;
    State state_ = State::Unaddressed;
    std::uint32_t address_ = 0;
    std::uint8_t block_ = 0;
    // The page being written: its first address, its bytes as they will be stored, and
    // whether a data byte has arrived since the address.
    std::uint32_t page_start_ = 0;
    std::vector<std::uint8_t> page_;
    bool page_filled_ = false;
    SimTime busy_until_ = 0;
};

}  // namespace fx2sim
