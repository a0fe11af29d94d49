#pragma once
// The FX2's boot loader at power-up, after it found its EEPROM (I2CS.ID0 for a part with a
// one-byte word address at 0x50, ID1 for one with a two-byte word address at 0x51). It reads the
// part over the I2C bus from address 0 on, as the EZ-USB FX2 technical reference manual (v2.1)
// describes in chapter 3 "Enumeration and ReNumeration":
// - 3.4.1: no EEPROM, or a first byte that is neither 0xC0 nor 0xC2: the chip enumerates as its
//   default device (04B4:8613) with its CPU held in reset.
// - 3.4.2: 0xC0: bytes 1-6 give VID, PID and DID (low byte first), byte 7 the configuration byte,
//   and the chip's default device enumerates with those ids; bit 6 of the configuration byte
//   (DISCON) keeps it disconnected, bit 0 asks for 400 kHz.
// - 3.4.3: 0xC2: the same eight bytes, then load records (length high and low, RAM address high
//   and low, the bytes) copied into RAM; RENUM is set, so that the firmware answers the device
//   requests. The last record, 0x80 0x01 0xE6 0x00 0x00, writes CPUCS and so starts the 8051.
//
// Where the manual is silent this model decides, and says so at each place: the loader takes the
// low 10 bits of a length field (libfx2's FX2Config.append cuts records at 1023 bytes because the
// hardware handles no more); a record marked last (bit 15) is loaded like any other and ends the
// load; bytes for addresses outside RAM (0x0000-0x3FFF), the data RAM (0xE000-0xE1FF) and CPUCS
// go nowhere; reads run on through the part and wrap at its end, as its own address counter
// does, so an image without a last record keeps the loader reading for good: after 64 KiB of
// records the model gives up and the chip never connects; the load itself takes no simulated time
// (the board's clock starts once it is through).

#include <cstdint>
#include <functional>
#include <string>

#include "i2c/i2c_bus.h"

namespace fx2sim {

struct BootResult {
    enum class Load { Default, C0, C2 };
    Load load = Load::Default;
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    std::uint16_t did = 0;
    std::uint8_t config = 0;
    // C2: the bytes the records loaded, and whether the loader reached the last record.
    std::size_t loaded_bytes = 0;
    bool load_ended = false;
};

class BootLoader {
public:
    static constexpr std::uint8_t CONFIG_DISCON = 0x40;
    static constexpr std::uint8_t CONFIG_400KHZ = 0x01;

    // `store` takes each byte of a load record at its external memory address.
    using Store = std::function<void(std::uint16_t address, std::uint8_t value)>;

    // `id_bits` is what the search for the EEPROM left in I2CS (ID0, ID1 or neither).
    static BootResult run(I2cBus& bus, std::uint8_t id_bits, const Store& store);
};

}  // namespace fx2sim
