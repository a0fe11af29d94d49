/* The FX2 registers and bits that this firmware uses, written from the chip's public register
 * summary (technical reference manual). All of them are external data memory. */
#ifndef FX2_REGISTERS_H
#define FX2_REGISTERS_H

#include <stdint.h>

#define FX2_XDATA_REGISTER(address) (*(volatile __xdata uint8_t *)(address))

/* CPU control: CLKSPD (bits 4:3) selects 12, 24 or 48 MHz. */
#define CPUCS FX2_XDATA_REGISTER(0xE600)
#define CPUCS_CLKSPD_MASK 0x18
#define CPUCS_CLKSPD_48MHZ 0x10

/* I2C controller. */
#define I2CS FX2_XDATA_REGISTER(0xE678)
#define I2DAT FX2_XDATA_REGISTER(0xE679)
#define I2CTL FX2_XDATA_REGISTER(0xE67A)
#define I2CS_START 0x80
#define I2CS_STOP 0x40
#define I2CS_LASTRD 0x20
/* ID1/ID0: what the boot loader found at power-up (ID0 an EEPROM with a one-byte word address at
 * 0x50, ID1 one with a two-byte word address at 0x51, neither no EEPROM). */
#define I2CS_ID1 0x10
#define I2CS_ID0 0x08
#define I2CS_BERR 0x04
#define I2CS_ACK 0x02
#define I2CS_DONE 0x01
#define I2CTL_100KHZ 0x00
#define I2CTL_400KHZ 0x01

/* USB interrupt requests; a bit is cleared by writing 1 to it alone. */
#define USBIRQ FX2_XDATA_REGISTER(0xE65D)
#define USBIRQ_SUDAV 0x01

/* Endpoint 0. */
#define EP0BCH FX2_XDATA_REGISTER(0xE68A)
#define EP0BCL FX2_XDATA_REGISTER(0xE68B)
#define EP0CS FX2_XDATA_REGISTER(0xE6A0)
#define EP0CS_HSNAK 0x80
#define EP0CS_BUSY 0x02
#define EP0CS_STALL 0x01
#define EP0BUF ((volatile __xdata uint8_t *)0xE740)
#define EP0BUF_SIZE 64
#define SETUPDAT ((volatile __xdata uint8_t *)0xE6B8)
/* bmRequestType's type bits, and the request the chip serves itself (RAM and CPUCS). */
#define REQUEST_TYPE_MASK 0x60
#define REQUEST_TYPE_VENDOR 0x40
#define REQUEST_FIRMWARE_LOAD 0xA0

/* Two consecutive writes to endpoint byte counts need a few CPU cycles between them, since
 * those registers live in the USB clock domain. */
#define SYNC_DELAY() __asm__("nop\n nop\n nop")

#endif
