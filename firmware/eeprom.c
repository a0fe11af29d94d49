/* The boot EEPROM as FX2 boards strap it: small parts at I2C address 0x50 (the 24LC04's upper
 * half answers at 0x51 through its A8 bit), large parts at 0x51 with A0 tied high.
 *
 * Page size: a page write must not cross a page boundary of the part, or it wraps around inside
 * the page. Until the host names the part's own page size, the smallest page among the parts of
 * each kind is used, so that every part of that kind is safe: 8 bytes for small parts (24LC01/02;
 * the 24LC04/08/16 have 16), 32 for large parts (24LC32/64; the 24LC128/256 and M24128 have 64,
 * the 24LC512 128).
 *
 * Write cycle: after each page the part is busy for up to 5 ms (every part of the table) and
 * does not acknowledge its address meanwhile. It is polled with a start condition and its
 * address; every poll takes at least 9 bit times, 90 us at 100 kHz, so WRITE_CYCLE_POLLS polls
 * give the part at least 22.5 ms, over four times the longest write cycle of the table. A 64-byte
 * request to a small part (8 pages) whose every page needed almost all of it would still be
 * answered in about 250 ms, inside the host's 500 ms. */
#include "eeprom.h"

#include "fx2_registers.h"
#include "i2c.h"

#define WRITE_CYCLE_POLLS 250u
#define READ_BIT 0x01

/* 0: the default of each kind; else the part's page size, set by the host. */
static uint8_t page_size_set;

static uint8_t device_of(bool large, uint16_t address)
{
    return large ? LARGE_DEVICE : SMALL_DEVICE | ((address >> 8) & 0x07);
}

static enum eeprom_result fail(enum i2c_result result)
{
    /* Leaves the bus idle for the next transfer; the failure reported is the first one. */
    i2c_stop();
    return result == I2C_FAULT ? EEPROM_BUS_FAULT : EEPROM_NOT_ANSWERING;
}

/* Start, device address for writing and the word address: the part's address pointer is set. */
static enum i2c_result select_address(bool large, uint16_t address)
{
    enum i2c_result result = i2c_start(device_of(large, address) << 1);
    if (result == I2C_OK && large) {
        result = i2c_write_byte(address >> 8);
    }
    if (result == I2C_OK) {
        result = i2c_write_byte(address & 0xFF);
    }
    return result;
}

/* Bytes from `address` up to the next page boundary, or `remaining` if that comes first. */
static uint8_t within_page(uint16_t address, uint8_t remaining, uint8_t page_size)
{
    uint8_t room = page_size - (address & (page_size - 1));
    return room < remaining ? room : remaining;
}

enum boot_eeprom eeprom_found_at_boot(void)
{
    switch (i2c_boot_eeprom_id()) {
    case I2CS_ID0:
        return BOOT_EEPROM_SMALL;
    case I2CS_ID1:
        return BOOT_EEPROM_LARGE;
    default:
        return BOOT_EEPROM_NONE;
    }
}

void eeprom_set_page_size(uint8_t size)
{
    page_size_set = size;
}

uint8_t eeprom_page_size(bool large)
{
    if (page_size_set != 0) {
        return page_size_set;
    }
    return large ? LARGE_PAGE_SIZE : SMALL_PAGE_SIZE;
}

enum eeprom_result eeprom_read(bool large, uint16_t address, volatile __xdata uint8_t *data,
                               uint8_t length)
{
    /* One sequential read: the part's address counter runs on over its whole array, the two
     * halves of a 24LC04 included. */
    enum i2c_result result = select_address(large, address);
    if (result == I2C_OK) {
        result = i2c_start(device_of(large, address) << 1 | READ_BIT);
    }
    if (result == I2C_OK) {
        result = i2c_read_then_stop(data, length);
    }
    return result == I2C_OK ? EEPROM_OK : fail(result);
}

#ifdef FIRMWARE_MUTANT_SKIP_ACKNOWLEDGE_POLLING
/* A test build that does not wait for the write cycle shows that the tests catch it (see
 * tests/loader_board). */
static enum eeprom_result wait_write_cycle(uint8_t device)
{
    (void)device;
    return EEPROM_OK;
}
#else
static enum eeprom_result wait_write_cycle(uint8_t device)
{
    uint8_t polls_left = WRITE_CYCLE_POLLS;
    do {
        enum i2c_result result = i2c_start(device << 1);
        if (result == I2C_FAULT) {
            return fail(result);
        }
        if (i2c_stop() == I2C_FAULT) {
            return EEPROM_BUS_FAULT;
        }
        if (result == I2C_OK) {
            return EEPROM_OK;
        }
    } while (--polls_left != 0);
    return EEPROM_NOT_ANSWERING;
}
#endif

enum eeprom_result eeprom_write(bool large, uint16_t address, const volatile __xdata uint8_t *data,
                                uint8_t length)
{
    uint8_t page_size = eeprom_page_size(large);
    while (length != 0) {
        uint8_t count = within_page(address, length, page_size);
        enum i2c_result result = select_address(large, address);
        if (result == I2C_OK) {
            result = i2c_write_bytes(data, count);
        }
        if (result != I2C_OK) {
            return fail(result);
        }
        if (i2c_stop() == I2C_FAULT) {
            return EEPROM_BUS_FAULT;
        }
        {
            enum eeprom_result cycle = wait_write_cycle(device_of(large, address));
            if (cycle != EEPROM_OK) {
                return cycle;
            }
        }
        address += count;
        data += count;
        length -= count;
    }
    return EEPROM_OK;
}
