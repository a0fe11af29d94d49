#pragma once
// The FX2 registers and bits that the simulated chip implements, by their names in the chip's
// public reference manual. Our own list of public facts; only what the simulator uses.

#include <cstdint>

namespace fx2sim::fx2 {

// External data memory map.
constexpr std::uint16_t RAM_SIZE = 0x4000;  // program and data RAM from 0
constexpr std::uint16_t DATA_RAM_START = 0xE000;
constexpr std::uint16_t DATA_RAM_END = 0xE200;  // one past the 512 bytes of data-only RAM
constexpr std::uint16_t REGISTERS_START = 0xE200;

constexpr std::uint16_t CPUCS = 0xE600;
constexpr std::uint8_t CPUCS_8051RES = 0x01;
constexpr std::uint8_t CPUCS_CLKSPD_MASK = 0x18;
constexpr unsigned CPUCS_CLKSPD_SHIFT = 3;

constexpr std::uint16_t INT2IVEC = 0xE666;
constexpr std::uint16_t INTSETUP = 0xE668;
constexpr std::uint8_t INTSETUP_AV2EN = 0x08;

constexpr std::uint16_t USBIE = 0xE65C;
constexpr std::uint16_t USBIRQ = 0xE65D;
constexpr std::uint8_t USBIRQ_SUDAV = 0x01;
constexpr std::uint8_t USBIRQ_SUTOK = 0x04;
constexpr std::uint8_t USBIRQ_EP0ACK = 0x40;

constexpr std::uint16_t I2CS = 0xE678;
constexpr std::uint16_t I2DAT = 0xE679;
constexpr std::uint16_t I2CTL = 0xE67A;
constexpr std::uint8_t I2CS_START = 0x80;
constexpr std::uint8_t I2CS_STOP = 0x40;
constexpr std::uint8_t I2CS_LASTRD = 0x20;
constexpr std::uint8_t I2CS_ID1 = 0x10;
constexpr std::uint8_t I2CS_ID0 = 0x08;
constexpr std::uint8_t I2CS_BERR = 0x04;
constexpr std::uint8_t I2CS_ACK = 0x02;
constexpr std::uint8_t I2CS_DONE = 0x01;
constexpr std::uint8_t I2CTL_400KHZ = 0x01;
constexpr std::uint8_t I2CTL_STOPIE = 0x02;

constexpr std::uint16_t USBCS = 0xE680;
constexpr std::uint8_t USBCS_RENUM = 0x02;
constexpr std::uint8_t USBCS_DISCON = 0x08;

constexpr std::uint16_t EP0BCH = 0xE68A;
constexpr std::uint16_t EP0BCL = 0xE68B;
constexpr std::uint16_t EP0CS = 0xE6A0;
constexpr std::uint8_t EP0CS_HSNAK = 0x80;
constexpr std::uint8_t EP0CS_BUSY = 0x02;
constexpr std::uint8_t EP0CS_STALL = 0x01;

constexpr std::uint16_t SETUPDAT = 0xE6B8;  // eight bytes
constexpr std::uint16_t EP0BUF = 0xE740;
constexpr std::uint16_t EP0BUF_SIZE = 64;

}  // namespace fx2sim::fx2
