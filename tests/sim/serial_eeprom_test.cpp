// The 24LCxx parts on the I2C bus, driven byte by byte as a bus master would.
#include "i2c/serial_eeprom.h"

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

#include "i2c/eeprom_contents.h"
#include "i2c/i2c_bus.h"

namespace fx2sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

struct PartOnBus {
    explicit PartOnBus(const char* name, bool write_protected = false, SimTime write_cycle = milliseconds(5),
                       AddressPins pins = AddressPins::Decoded)
        : memory(*findEepromPart(name)), part(memory, write_protected, write_cycle, pins) {
        bus.attach(part);
    }
    PartOnBus(const char* name, AddressPins pins) : PartOnBus(name, false, milliseconds(5), pins) {}

    bool twoByte() const { return memory.part().hasTwoByteAddress(); }
    // The control byte that reaches `address` (A8-A10 of a small part in its low address bits).
    std::uint8_t controlByte(std::uint32_t address, bool read) const {
        const std::uint8_t base =
            twoByte() ? 0xA2 : static_cast<std::uint8_t>(0xA0 | ((address >> 7) & 0x0E));
        return static_cast<std::uint8_t>(base | (read ? 1 : 0));
    }
    // START, control byte and word address; true when everything was acknowledged.
    bool address(std::uint32_t address, SimTime at = 0) {
        bus.start();
        bool acked = bus.select(controlByte(address, false), at);
        if (twoByte()) acked = bus.write(static_cast<std::uint8_t>(address >> 8)) && acked;
        return bus.write(static_cast<std::uint8_t>(address)) && acked;
    }
    void write(std::uint32_t at_address, const Bytes& bytes, SimTime at = 0) {
        ASSERT_TRUE(address(at_address, at));
        for (std::uint8_t byte : bytes) ASSERT_TRUE(bus.write(byte));
        bus.stop(at);
    }
    Bytes read(std::uint32_t at_address, std::size_t count, SimTime at) {
        EXPECT_TRUE(address(at_address, at));
        bus.start();
        EXPECT_TRUE(bus.select(controlByte(at_address, true), at));
        Bytes bytes;
        for (std::size_t i = 0; i < count; ++i) bytes.push_back(bus.read(i + 1 < count));
        bus.stop(at);
        return bytes;
    }

    EepromContents memory;
    SerialEeprom part;
    I2cBus bus;
};

// Bytes past the end of a page wrap to its start and overwrite what came first there.
TEST(SerialEeprom, PageWriteWrapsInsideThePageAndLandsAtTheStop) {
    for (const EepromPart& each : eepromParts()) {
        const char* name = each.name.data();
        PartOnBus eeprom(name);
        const std::size_t page = eeprom.memory.part().page_size;
        const std::uint32_t page_start = static_cast<std::uint32_t>(eeprom.memory.part().size - 2 * page);
        Bytes data(page + 2);
        for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i + 1);

        ASSERT_TRUE(eeprom.address(page_start + static_cast<std::uint32_t>(page) - 1));
        for (std::uint8_t byte : data) ASSERT_TRUE(eeprom.bus.write(byte));
        EXPECT_EQ(eeprom.memory.contents(), Bytes(eeprom.memory.part().size, 0xFF))
            << name << ": stored before STOP";
        eeprom.bus.stop(0);

        Bytes expected(eeprom.memory.part().size, 0xFF);
        for (std::size_t i = 0; i < data.size(); ++i) expected[page_start + (page - 1 + i) % page] = data[i];
        EXPECT_EQ(eeprom.memory.contents(), expected) << name;
        EXPECT_EQ(expected[page_start], page + 2) << "the last byte overwrote the one that wrapped first";
    }
}

TEST(SerialEeprom, DuringTheWriteCycleThePartDoesNotAcknowledgeItsAddress) {
    for (const SimTime cycle : {milliseconds(5), milliseconds(20)}) {
        PartOnBus eeprom("24LC128", false, cycle);
        const SimTime stop_at = milliseconds(1);
        eeprom.write(0x0100, {0x11}, stop_at);
        for (const bool read : {false, true}) {
            eeprom.bus.start();
            EXPECT_FALSE(eeprom.bus.select(eeprom.controlByte(0, read), stop_at + cycle - 1)) << cycle;
        }
        eeprom.bus.start();
        EXPECT_TRUE(eeprom.bus.select(eeprom.controlByte(0, false), stop_at + cycle)) << cycle;
        eeprom.bus.stop(stop_at + cycle);
    }
}

TEST(SerialEeprom, OnlyAStopAfterADataByteStoresAndStartsAWriteCycle) {
    PartOnBus eeprom("24LC02");
    // A repeated START in place of the STOP drops the page.
    ASSERT_TRUE(eeprom.address(0x10));
    ASSERT_TRUE(eeprom.bus.write(0x55));
    eeprom.bus.start();
    eeprom.bus.stop(0);
    EXPECT_EQ(eeprom.memory.contents()[0x10], 0xFF);
    // An address with no data after it only sets the address counter: the part stays ready.
    ASSERT_TRUE(eeprom.address(0x20));
    eeprom.bus.stop(0);
    eeprom.bus.start();
    EXPECT_TRUE(eeprom.bus.select(0xA1, 1)) << "no write cycle after an address alone";
    EXPECT_EQ(eeprom.bus.read(false), 0xFF);
}

TEST(SerialEeprom, ReadsAreSequentialAndWrapAtTheEndOfThePart) {
    for (const char* name : {"24LC01", "24LC04", "24LC128"}) {
        PartOnBus eeprom(name);
        const auto size = static_cast<std::uint32_t>(eeprom.memory.part().size);
        eeprom.write(size - 2, {0xE1, 0xE2}, 0);
        eeprom.write(0, {0xB0, 0xB1}, milliseconds(10));
        EXPECT_EQ(eeprom.read(size - 2, 4, milliseconds(20)), (Bytes{0xE1, 0xE2, 0xB0, 0xB1})) << name;
        // A read without an address goes on from where the last one stopped.
        eeprom.bus.start();
        ASSERT_TRUE(eeprom.bus.select(eeprom.controlByte(2, true), milliseconds(20)));
        EXPECT_EQ(eeprom.bus.read(false), 0xFF) << name;
    }
}

// Small parts with their address pins decoded answer where FX2 boards strap them; those that
// ignore them (Microchip's B parts) answer 1010xxx, the 24LC04 taking bit 0 as its block bit.
// The large parts always decode their pins.
TEST(SerialEeprom, AnswersWhereItsAddressPinsLetIt) {
    constexpr AddressPins DECODED = AddressPins::Decoded;
    constexpr AddressPins IGNORED = AddressPins::Ignored;
    struct Case {
        const char* part;
        AddressPins pins;
        std::uint8_t control_byte;
        bool acknowledges;
    };
    const Case cases[] = {
        {"24LC01", DECODED, 0xA0, true},
        {"24LC01", DECODED, 0xA2, false},
        {"24LC02", DECODED, 0xA2, false},
        {"24LC04", DECODED, 0xA0, true},
        {"24LC04", DECODED, 0xA2, true},
        {"24LC04", DECODED, 0xA4, false},
        {"24LC01", IGNORED, 0xAE, true},
        {"24LC02", IGNORED, 0xA2, true},
        {"24LC02", IGNORED, 0xA9, true},
        {"24LC04", IGNORED, 0xA6, true},
        {"24LC02", IGNORED, 0xB0, false},
        {"24LC64", IGNORED, 0xA2, true},
        {"24LC64", IGNORED, 0xA0, false},
        {"M24128", IGNORED, 0xA3, true},
        {"M24128", DECODED, 0xA6, false},
        // Two and three block bits; the 24LC08 decodes its A2 pin when its pins are decoded.
        {"24LC08", DECODED, 0xA6, true},
        {"24LC08", DECODED, 0xA8, false},
        {"24LC08", IGNORED, 0xAE, true},
        {"24LC16", DECODED, 0xAE, true},
        {"24LC16", IGNORED, 0xB0, false},
        {"24LC32", DECODED, 0xA2, true},
        {"24LC32", IGNORED, 0xA0, false},
        {"24LC512", IGNORED, 0xA3, true},
    };
    for (const Case& c : cases) {
        PartOnBus eeprom(c.part, c.pins);
        eeprom.bus.start();
        EXPECT_EQ(eeprom.bus.select(c.control_byte, 0), c.acknowledges)
            << c.part << (c.pins == IGNORED ? " ignoring " : " decoding ") << int(c.control_byte);
    }
    // The upper blocks: address bits 8 and up come from the control byte.
    for (const auto& [name, address] : {std::pair{"24LC04", 0x1F0u}, std::pair{"24LC16", 0x6F0u}}) {
        PartOnBus small(name);
        small.write(address, {0x42}, 0);
        EXPECT_EQ(small.memory.contents()[address], 0x42) << name;
        EXPECT_EQ(small.memory.contents()[address & 0xFF], 0xFF) << name;
    }
}

// A write addressed past the end of a B part through another control byte lands in its own
// array: 0x51 is the 24LC02B's 0x50 again, 0x56 the 24LC04B's lower half.
TEST(SerialEeprom, PartThatIgnoresItsPinsTakesOtherAddressesAsItsOwn) {
    for (const auto& [name, control_byte, address] :
         {std::tuple{"24LC02", std::uint8_t{0xA2}, std::uint32_t{0x10}},
          std::tuple{"24LC04", std::uint8_t{0xAC}, std::uint32_t{0x20}}}) {
        PartOnBus eeprom(name, AddressPins::Ignored);
        eeprom.bus.start();
        ASSERT_TRUE(eeprom.bus.select(control_byte, 0)) << name;
        ASSERT_TRUE(eeprom.bus.write(static_cast<std::uint8_t>(address)));
        ASSERT_TRUE(eeprom.bus.write(0x5A));
        eeprom.bus.stop(0);
        Bytes expected(eeprom.memory.part().size, 0xFF);
        expected[address] = 0x5A;
        EXPECT_EQ(eeprom.memory.contents(), expected) << name;
    }
}

TEST(SerialEeprom, WriteProtectedPartAcknowledgesStoresNothingAndStaysReady) {
    PartOnBus eeprom("24LC64", true);
    eeprom.write(0x40, {1, 2, 3}, 0);
    EXPECT_EQ(eeprom.memory.contents(), Bytes(8192, 0xFF));
    EXPECT_EQ(eeprom.read(0x40, 3, 1), Bytes(3, 0xFF)) << "acknowledged at once: no write cycle ran";
}

}  // namespace
}  // namespace fx2sim
