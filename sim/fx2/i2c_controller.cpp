#include "fx2/i2c_controller.h"

#include <utility>

#include "fx2/fx2_registers.h"

namespace fx2sim {

namespace {

constexpr SimTime BIT_TIME_100KHZ = TICKS_PER_SECOND / 100'000;
constexpr SimTime BIT_TIME_400KHZ = TICKS_PER_SECOND / 400'000;
constexpr unsigned BYTE_BITS = 9;  // eight data bits and the acknowledge
constexpr unsigned START_BITS = 1;
constexpr unsigned STOP_BITS = 1;

}  // namespace

I2cController::I2cController(I2cBus& bus, SimClock& clock, std::function<void()> raise_interrupt)
    : bus_(bus), clock_(clock), raise_interrupt_(std::move(raise_interrupt)) {}

void I2cController::findBootEeprom() {
    constexpr std::uint8_t ONE_BYTE_ADDRESS_READ = 0xA1;  // 0x50, read
    constexpr std::uint8_t TWO_BYTE_ADDRESS_READ = 0xA3;  // 0x51, read
    boot_id_bits_ = 0;
    for (const auto& [control_byte, id_bit] :
         {std::pair{ONE_BYTE_ADDRESS_READ, fx2::I2CS_ID0}, std::pair{TWO_BYTE_ADDRESS_READ, fx2::I2CS_ID1}}) {
        bus_.start();
        const bool found = bus_.select(control_byte, clock_.now);
        if (found) bus_.read(false);  // the byte is read and left unacknowledged
        bus_.stop(clock_.now);
        if (found) {
            boot_id_bits_ = id_bit;
            return;
        }
    }
}

SimTime I2cController::bitTime() const {
    return (i2ctl_ & fx2::I2CTL_400KHZ) != 0 ? BIT_TIME_400KHZ : BIT_TIME_100KHZ;
}

void I2cController::processEvents() {
    const SimTime now = clock_.now;
    if (byte_done_at_ <= now) {
        byte_done_at_ = NEVER;
        done_ = true;
        ack_ = pending_ack_;
        bus_error_ = pending_bus_error_;
        received_ = pending_received_;
        raise_interrupt_();
    }
    if (stop_done_at_ <= now) {
        stop_done_at_ = NEVER;
        direction_ = Direction::None;
        last_read_ = false;
        if (stop_blocked_) {
            stop_blocked_ = false;
            bus_error_ = true;
        }
        if ((i2ctl_ & fx2::I2CTL_STOPIE) != 0) raise_interrupt_();
    }
}

std::uint8_t I2cController::readI2cs() {
    processEvents();
    std::uint8_t value = boot_id_bits_;
    if (start_pending_) value |= fx2::I2CS_START;
    if (stop_done_at_ != NEVER) value |= fx2::I2CS_STOP;
    if (last_read_) value |= fx2::I2CS_LASTRD;
    if (bus_error_) value |= fx2::I2CS_BERR;
    if (ack_) value |= fx2::I2CS_ACK;
    if (done_) value |= fx2::I2CS_DONE;
    return value;
}

void I2cController::writeI2cs(std::uint8_t value) {
    processEvents();
    last_read_ = (value & fx2::I2CS_LASTRD) != 0;
    if ((value & fx2::I2CS_START) != 0) {
        start_pending_ = true;
        done_ = false;
    }
    if ((value & fx2::I2CS_STOP) != 0 && stop_done_at_ == NEVER) {
        // A STOP asked for while a byte is on its way follows that byte.
        const SimTime from = byteOnItsWay() ? byte_done_at_ : clock_.now;
        stop_done_at_ = from + STOP_BITS * bitTime();
        start_pending_ = false;
        stop_blocked_ = bus_.dataLineHeld();
        if (!stop_blocked_) bus_.stop(stop_done_at_);
    }
}

void I2cController::beginByte(unsigned bits, bool ack) {
    pending_received_ = received_;
    done_ = false;
    bus_error_ = false;
    pending_ack_ = ack;
    pending_bus_error_ = false;
    byte_done_at_ = clock_.now + bits * bitTime();
}

void I2cController::collide(unsigned bits) {
    bus_.read(false);
    direction_ = Direction::None;
    beginByte(bits, false);
    pending_bus_error_ = true;
}

void I2cController::writeI2dat(std::uint8_t value) {
    processEvents();
    if (byteOnItsWay()) return;
    const bool start = std::exchange(start_pending_, false);
    const unsigned bits = start ? START_BITS + BYTE_BITS : BYTE_BITS;
    if (bus_.dataLineHeld()) {
        collide(bits);
        return;
    }
    if (start) {
        bus_.start();
        const bool ack = bus_.select(value, clock_.now + bits * bitTime());
        direction_ = ack && (value & 0x01) != 0 ? Direction::Receive : Direction::Transmit;
        beginByte(bits, ack);
        return;
    }
    beginByte(bits, direction_ == Direction::Transmit && bus_.write(value));
}

std::uint8_t I2cController::readI2dat() {
    processEvents();
    const std::uint8_t value = received_;
    if (byteOnItsWay()) return value;
    done_ = false;
    if (direction_ == Direction::Receive && stop_done_at_ == NEVER) {
        beginByte(BYTE_BITS, ack_);
        pending_received_ = bus_.read(!last_read_);
    }
    return value;
}

}  // namespace fx2sim
