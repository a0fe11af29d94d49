#include "fx2/boot_loader.h"

#include "fx2/fx2_registers.h"

namespace fx2sim {

namespace {

constexpr std::uint8_t C0_LOAD = 0xC0;
constexpr std::uint8_t C2_LOAD = 0xC2;
constexpr std::uint16_t LAST_RECORD = 0x8000;
constexpr std::uint16_t LENGTH_BITS = 0x03FF;
constexpr std::size_t GIVE_UP_AFTER = 0x10000;

// A sequential read of the boot EEPROM from address 0: a dummy write of the word address, a
// repeated START, the control byte for reading, then byte after byte, each acknowledged but the
// last, and a STOP.
class EepromReader {
public:
    EepromReader(I2cBus& bus, bool two_byte_address) : bus_(bus) {
        const std::uint8_t address = two_byte_address ? 0x51 : 0x50;
        bus_.start();
        bus_.select(static_cast<std::uint8_t>(address << 1), 0);
        if (two_byte_address) bus_.write(0x00);
        bus_.write(0x00);
        bus_.start();
        bus_.select(static_cast<std::uint8_t>(address << 1 | 1), 0);
    }
    ~EepromReader() {
        // Whatever the loader stopped on, the part lets go of the bus after a byte left unacknowledged.
        if (!finished_) bus_.read(false);
        bus_.stop(0);
    }
    std::uint8_t next(bool last = false) {
        finished_ = last;
        return bus_.read(!last);
    }
    std::uint16_t nextBigEndian() {
        const std::uint16_t high = next();
        return static_cast<std::uint16_t>(high << 8 | next());
    }

private:
    I2cBus& bus_;
    bool finished_ = false;
};

}  // namespace

BootResult BootLoader::run(I2cBus& bus, std::uint8_t id_bits, const Store& store) {
    BootResult result;
    const bool one_byte = (id_bits & fx2::I2CS_ID0) != 0;
    const bool two_byte = (id_bits & fx2::I2CS_ID1) != 0;
    if (one_byte == two_byte) return result;  // no EEPROM found

    EepromReader reader(bus, two_byte);
    const std::uint8_t first = reader.next();
    if (first != C0_LOAD && first != C2_LOAD) return result;
    result.vid = reader.next();
    result.vid |= static_cast<std::uint16_t>(reader.next() << 8);
    result.pid = reader.next();
    result.pid |= static_cast<std::uint16_t>(reader.next() << 8);
    result.did = reader.next();
    result.did |= static_cast<std::uint16_t>(reader.next() << 8);
    result.config = reader.next(first == C0_LOAD);
    if (first == C0_LOAD) {
        result.load = BootResult::Load::C0;
        return result;
    }

    result.load = BootResult::Load::C2;
    std::size_t read = 0;
    while (read < GIVE_UP_AFTER) {
        const std::uint16_t length_field = reader.nextBigEndian();
        const std::uint16_t address = reader.nextBigEndian();
        const bool last = (length_field & LAST_RECORD) != 0;
        const std::uint16_t length = length_field & LENGTH_BITS;
        for (std::uint16_t i = 0; i < length; ++i) {
            store(static_cast<std::uint16_t>(address + i), reader.next(last && i + 1 == length));
        }
        read += 4u + length;
        if (last) {
            result.load_ended = true;
            break;
        }
        result.loaded_bytes += length;
    }
    return result;
}

}  // namespace fx2sim
