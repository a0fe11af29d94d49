// The FX2's I2C controller at its registers, with a 24LC02 on the bus, stepped as a polling
// firmware steps it.
#include "fx2/i2c_controller.h"

#include <gtest/gtest.h>

#include <vector>

#include "fx2/fx2_registers.h"
#include "i2c/eeprom_contents.h"
#include "i2c/i2c_bus.h"
#include "i2c/serial_eeprom.h"

namespace fx2sim {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr SimTime BIT_100KHZ = TICKS_PER_SECOND / 100'000;
constexpr SimTime BIT_400KHZ = TICKS_PER_SECOND / 400'000;
constexpr std::uint8_t ID_ONE_BYTE = fx2::I2CS_ID0;

class I2cControllerTest : public ::testing::Test {
protected:
    I2cControllerTest()
        : part(memory, false, milliseconds(5), AddressPins::Decoded),
          i2c(bus, clock, [this] { ++interrupts; }) {
        bus.attach(part);
        i2c.findBootEeprom();
    }

    // What a firmware does after each byte: poll I2CS until DONE, time passing between polls.
    std::uint8_t waitDone() {
        return pollUntil([](std::uint8_t status) { return (status & fx2::I2CS_DONE) != 0; });
    }
    std::uint8_t send(std::uint8_t byte, bool start = false) {
        if (start) i2c.writeI2cs(fx2::I2CS_START);
        i2c.writeI2dat(byte);
        return waitDone();
    }
    std::uint8_t stop() {
        i2c.writeI2cs(fx2::I2CS_STOP);
        return pollUntil([](std::uint8_t status) { return (status & fx2::I2CS_STOP) == 0; });
    }
    // Polls I2CS, moving the clock on to the controller's next event between polls; the status
    // as it was when `done` first held (0xFF if it never did).
    template <typename Done>
    std::uint8_t pollUntil(Done done) {
        for (int polls = 0; polls < 4; ++polls) {
            const std::uint8_t status = i2c.readI2cs();
            if (done(status)) return status;
            if (i2c.nextEventTime() == NEVER) break;
            clock.advanceTo(i2c.nextEventTime());
        }
        ADD_FAILURE() << "the controller never got there";
        return 0xFF;
    }

    EepromContents memory{*findEepromPart("24LC02")};
    SerialEeprom part;
    I2cBus bus;
    SimClock clock;
    unsigned interrupts = 0;
    I2cController i2c;
};

// Polling I2CS moves the clock to the end of the byte: START and nine bits, then nine per byte.
TEST_F(I2cControllerTest, WriteSequenceTakesItsBitTimesAndReportsEachAcknowledge) {
    const std::uint8_t acked = fx2::I2CS_DONE | fx2::I2CS_ACK | ID_ONE_BYTE;
    EXPECT_EQ(send(0xA0, true), acked);
    EXPECT_EQ(clock.now, 10 * BIT_100KHZ);
    EXPECT_EQ(interrupts, 1u);
    EXPECT_EQ(send(0x30), acked);
    EXPECT_EQ(send(0x5A), acked);
    EXPECT_EQ(clock.now, 28 * BIT_100KHZ);
    stop();
    EXPECT_EQ(clock.now, 29 * BIT_100KHZ);
    EXPECT_EQ(memory.contents()[0x30], 0x5A);
    EXPECT_EQ(interrupts, 3u) << "no interrupt for the STOP without STOPIE";

    // Nobody at 0x51: DONE without ACK, and the data byte after it is not taken either.
    EXPECT_EQ(send(0xA2, true), fx2::I2CS_DONE | ID_ONE_BYTE);
    EXPECT_EQ(send(0x00), fx2::I2CS_DONE | ID_ONE_BYTE);
    stop();

    // 400 kHz, with the STOP interrupt enabled.
    i2c.writeI2ctl(fx2::I2CTL_400KHZ | fx2::I2CTL_STOPIE);
    clock.now = milliseconds(10);
    interrupts = 0;
    EXPECT_EQ(send(0xA0, true), acked);
    stop();
    EXPECT_EQ(clock.now, milliseconds(10) + 11 * BIT_400KHZ);
    EXPECT_EQ(interrupts, 2u);
}

// The manual's read sequence: dummy read, LASTRD before the second-to-last byte, STOP before
// reading the last one, which then starts no further byte.
TEST_F(I2cControllerTest, ReadSequenceReturnsTheBytesAndLeavesTheBusIdle) {
    memory.write(0x80, Bytes{0x11, 0x22, 0x33, 0x44});
    send(0xA0, true);
    send(0x80);
    EXPECT_EQ(send(0xA1, true) & fx2::I2CS_ACK, fx2::I2CS_ACK) << "repeated START";
    i2c.readI2dat();  // the dummy read starts the first byte
    Bytes got;
    for (int i = 0; i < 2; ++i) {
        waitDone();
        got.push_back(i2c.readI2dat());
    }
    waitDone();
    i2c.writeI2cs(fx2::I2CS_LASTRD);
    got.push_back(i2c.readI2dat());  // the second-to-last; the last one is left unacknowledged
    waitDone();
    i2c.writeI2cs(fx2::I2CS_STOP);
    got.push_back(i2c.readI2dat());
    EXPECT_EQ(got, (Bytes{0x11, 0x22, 0x33, 0x44}));
    pollUntil([](std::uint8_t status) { return (status & fx2::I2CS_STOP) == 0; });
    EXPECT_EQ(i2c.nextEventTime(), NEVER) << "reading the last byte clocked in no other";
    EXPECT_EQ(i2c.readI2cs() & fx2::I2CS_LASTRD, 0) << "LASTRD ends with the STOP";
}

// After a page write the firmware polls with START and the control byte until the part
// acknowledges: 5 ms after the STOP, not before.
TEST_F(I2cControllerTest, AcknowledgePollingEndsWhenTheWriteCycleDoes) {
    send(0xA0, true);
    send(0x00);
    send(0x99);
    stop();
    const SimTime stop_done = clock.now;
    int attempts = 0;
    while ((send(0xA0, true) & fx2::I2CS_ACK) == 0) {
        stop();
        ASSERT_LT(++attempts, 100);
    }
    stop();
    EXPECT_GE(clock.now, stop_done + milliseconds(5));
    EXPECT_LT(clock.now, stop_done + milliseconds(5) + 2 * 11 * BIT_100KHZ);
    EXPECT_EQ(attempts, 45) << "each attempt: START, nine bits and a STOP, 110 us";
}

// I2CS shows the controller at the current time: DONE and ACK come only once the START and the
// nine bits of the control byte have passed, however often it is read before.
TEST_F(I2cControllerTest, StatusShowsTheByteInFlightUntilItsBitTimesHavePassed) {
    i2c.writeI2cs(fx2::I2CS_START);
    i2c.writeI2dat(0xA0);
    EXPECT_EQ(i2c.readI2cs(), ID_ONE_BYTE);
    EXPECT_EQ(i2c.readI2cs(), ID_ONE_BYTE);
    clock.now = 10 * BIT_100KHZ - 1;
    EXPECT_EQ(i2c.readI2cs(), ID_ONE_BYTE);
    EXPECT_EQ(interrupts, 0u);
    clock.now = 10 * BIT_100KHZ;
    EXPECT_EQ(i2c.readI2cs(), fx2::I2CS_DONE | fx2::I2CS_ACK | ID_ONE_BYTE);
    EXPECT_EQ(interrupts, 1u);
}

// While a byte is on its way the controller is busy shifting it: a second byte written without
// waiting for DONE is lost, and a read of I2DAT clocks in nothing.
TEST_F(I2cControllerTest, DataAccessDuringAByteIsNotTaken) {
    i2c.writeI2cs(fx2::I2CS_START);
    i2c.writeI2dat(0xA0);
    i2c.writeI2dat(0x10);  // lost: the control byte is still going out
    EXPECT_EQ(waitDone() & fx2::I2CS_ACK, fx2::I2CS_ACK);
    EXPECT_EQ(clock.now, 10 * BIT_100KHZ);
    EXPECT_EQ(send(0x20) & fx2::I2CS_ACK, fx2::I2CS_ACK) << "taken as the word address";
    i2c.writeI2dat(0x5A);
    i2c.writeI2dat(0x6B);  // lost
    waitDone();
    stop();
    EXPECT_EQ(memory.contents()[0x20], 0x5A);
    EXPECT_EQ(memory.contents()[0x21], 0xFF);
    EXPECT_EQ(memory.contents()[0x10], 0xFF);

    memory.write(0x40, Bytes{0x11, 0x22, 0x33});
    clock.now += milliseconds(10);  // past the write cycle
    send(0xA0, true);
    send(0x40);
    send(0xA1, true);
    i2c.readI2dat();  // starts the first byte
    EXPECT_EQ(i2c.readI2dat(), 0xFF) << "still the byte received before";
    waitDone();
    EXPECT_EQ(i2c.readI2dat(), 0x11);
    waitDone();
    EXPECT_EQ(i2c.readI2dat(), 0x22) << "the early read clocked in no byte of its own";
}

// A read whose last byte the master acknowledges (no LASTRD) leaves the part sending. Where the
// next bit it sends is 0 it holds SDA low: the STOP fails with BERR, and so does the next START,
// whose clocks let the part run out its byte; after that the bus is free again.
TEST_F(I2cControllerTest, PartLeftSendingHoldsTheBusUntilAByteRunsItOut) {
    memory.write(0x50, Bytes{0x81, 0x7F});
    send(0xA0, true);
    send(0x50);
    send(0xA1, true);
    i2c.readI2dat();
    waitDone();
    i2c.writeI2cs(fx2::I2CS_STOP);
    EXPECT_EQ(i2c.readI2dat(), 0x81);
    EXPECT_EQ(stop() & fx2::I2CS_BERR, fx2::I2CS_BERR) << "0x7F starts with a 0 bit";

    const std::uint8_t collided = send(0xA0, true);
    EXPECT_EQ(collided & (fx2::I2CS_BERR | fx2::I2CS_ACK), fx2::I2CS_BERR);
    stop();
    EXPECT_EQ(send(0xA0, true) & (fx2::I2CS_BERR | fx2::I2CS_ACK), fx2::I2CS_ACK);
    stop();

    // With LASTRD the part lets go, whatever its next byte.
    send(0xA0, true);
    send(0x50);
    send(0xA1, true);
    i2c.writeI2cs(fx2::I2CS_LASTRD);
    i2c.readI2dat();
    waitDone();
    i2c.writeI2cs(fx2::I2CS_STOP);
    EXPECT_EQ(i2c.readI2dat(), 0x81);
    EXPECT_EQ(stop() & fx2::I2CS_BERR, 0);
}

}  // namespace
}  // namespace fx2sim
