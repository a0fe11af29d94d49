/* The FX2's I2C controller as the bus master: start conditions, bytes out, sequential reads and
 * stop conditions, each with a bounded wait on the controller. */
#ifndef I2C_H
#define I2C_H

#include <stdbool.h>
#include <stdint.h>

/* The outcome of each bus step. A fault is a bus error reported by the controller or a wait
 * that ran past its bound; either way the current transfer cannot be trusted. */
enum i2c_result {
    I2C_OK,
    I2C_NOT_ACKNOWLEDGED,
    I2C_FAULT,
};

/* 100 kHz (standard mode) or 400 kHz (fast mode), no interrupts. */
void i2c_set_clock(bool fast);
bool i2c_clock_is_fast(void);

/* I2CS.ID1/ID0 as the boot loader left them. */
uint8_t i2c_boot_eeprom_id(void);

/* A start (or repeated start) condition followed by the address byte: the 7-bit device
 * address shifted left, with the read bit in bit 0. */
enum i2c_result i2c_start(uint8_t address_byte);

enum i2c_result i2c_write_byte(uint8_t value);

/* `count` bytes one after the other, each acknowledged; stops at the first that is not (its
 * result returned). */
enum i2c_result i2c_write_bytes(const volatile __xdata uint8_t *data, uint8_t count);

/* After a start with the read bit: reads `length` (1 to 255) bytes, acknowledging all but the
 * last, and ends with a stop condition. Returns I2C_OK or I2C_FAULT. */
enum i2c_result i2c_read_then_stop(volatile __xdata uint8_t *data, uint8_t length);

/* Whether a device answers its 7-bit address for writing: a start condition, the address byte
 * and a stop condition, nothing written. */
enum i2c_result i2c_probe(uint8_t device);

/* A stop condition; returns once the controller has sent it. */
enum i2c_result i2c_stop(void);

#endif
