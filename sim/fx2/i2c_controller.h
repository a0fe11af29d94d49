#pragma once
// The FX2's I2C bus master as its firmware sees it: I2CS, I2DAT and I2CTL. Writing I2DAT
// sends a byte (after a START when I2CS.START was set); reading I2DAT returns the byte last
// received and, in a read transfer, clocks in the next one, unless I2CS.STOP is set; LASTRD
// makes the master leave that next byte unacknowledged. A byte takes nine bit times (ten with
// its START) at 100 or 400 kHz, a STOP one; DONE, with the I2C interrupt, comes when the byte
// is through.
//
// Every read shows the controller as it is at the current simulated time: a firmware has to wait
// for DONE. While a byte is on its way the controller is busy shifting it: a write to I2DAT then
// is not taken (the byte is lost) and a read returns the byte received before and clocks in none.
//
// BERR shows bus contention. The only source on our bus is a part that is still sending: one
// whose last byte the master acknowledged drives the first bit of its next byte, and where that
// bit is 0 it holds SDA low, so a STOP cannot be made and the next START or byte collides with
// it. The colliding byte ends with BERR set, and its nine clocks let the part finish its byte,
// see no acknowledge and let go of the bus. The next byte that starts clears BERR.

#include <cstdint>
#include <functional>

#include "fx2/sim_clock.h"
#include "i2c/i2c_bus.h"

namespace fx2sim {

class I2cController {
public:
    // `raise_interrupt` is called whenever the controller requests the I2C interrupt.
    I2cController(I2cBus& bus, SimClock& clock, std::function<void()> raise_interrupt);

    // The boot loader's search for its EEPROM at power-up, which leaves its finding in I2CS.ID1/ID0:
    // a "read current address" of 0x50 that is acknowledged means a part with a one-byte word
    // address (ID0); else the same of 0x51 a part with a two-byte one (ID1); else no EEPROM (neither).
    // The part's first byte does not matter: a blank part is found like any other.
    void findBootEeprom();
    // What findBootEeprom found: I2CS_ID0, I2CS_ID1 or 0.
    std::uint8_t bootIdBits() const { return boot_id_bits_; }

    std::uint8_t readI2cs();
    void writeI2cs(std::uint8_t value);
    std::uint8_t readI2dat();
    void writeI2dat(std::uint8_t value);
    std::uint8_t readI2ctl() const { return i2ctl_; }
    void writeI2ctl(std::uint8_t value) { i2ctl_ = value; }

    // When the byte or STOP under way is through; NEVER when the bus is at rest.
    SimTime nextEventTime() const { return std::min(byte_done_at_, stop_done_at_); }
    // Completes what is through by now.
    void processEvents();

private:
    enum class Direction { None, Transmit, Receive };

    SimTime bitTime() const;
    bool byteOnItsWay() const { return byte_done_at_ != NEVER; }
    void beginByte(unsigned bits, bool ack);
    // A START or byte while a part holds SDA: the part's byte runs out under the master's clocks.
    void collide(unsigned bits);

    I2cBus& bus_;
    SimClock& clock_;
    std::uint8_t boot_id_bits_ = 0;
    std::function<void()> raise_interrupt_;
    std::uint8_t i2ctl_ = 0;
    Direction direction_ = Direction::None;
    bool start_pending_ = false;
    bool last_read_ = false;
    bool done_ = false;
    bool ack_ = false;
    bool bus_error_ = false;
    // The byte on its way collides with a part that holds the bus.
    bool pending_bus_error_ = false;
    // The STOP on its way cannot be made: a part holds SDA low.
    bool stop_blocked_ = false;
    // The acknowledge of the byte on its way, shown once it is through.
    bool pending_ack_ = false;
    std::uint8_t received_ = 0xFF;
    // The byte on its way in, shown in I2DAT once it is through.
    std::uint8_t pending_received_ = 0xFF;
    SimTime byte_done_at_ = NEVER;
    SimTime stop_done_at_ = NEVER;
};

}  // namespace fx2sim
