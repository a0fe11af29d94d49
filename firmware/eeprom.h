/* Reads and page writes of the boot EEPROM over I2C, addressed as FX2 boards wire it. */
#ifndef EEPROM_H
#define EEPROM_H

#include <stdbool.h>
#include <stdint.h>

#include "eeprom_parts.h"

/* What the chip's boot loader found on the I2C bus at power-up (I2CS.ID1/ID0). */
enum boot_eeprom {
    BOOT_EEPROM_NONE,
    /* A part that answered at 0x50: one with a 1-byte word address. */
    BOOT_EEPROM_SMALL,
    /* A part that answered at 0x51 and not at 0x50: one with a 2-byte word address. */
    BOOT_EEPROM_LARGE,
};

enum boot_eeprom eeprom_found_at_boot(void);

enum eeprom_result {
    EEPROM_OK,
    /* The part did not acknowledge: no part of that kind on the bus, a write the part refused,
     * or a write cycle that did not end within the polling bound. */
    EEPROM_NOT_ANSWERING,
    EEPROM_BUS_FAULT,
};

/* `large`: a part with a 2-byte word address at 0x51 (24LC64 and up); otherwise a small part.
 * `length` is 1 to 255; the bytes move from or to `data`. */
enum eeprom_result eeprom_read(bool large, uint16_t address, volatile __xdata uint8_t *data,
                               uint8_t length);

/* The page size of writes: `size` a power of two from 1 to LARGEST_PAGE_SIZE, or 0 for the
 * smallest page of each kind (SMALL_PAGE_SIZE, LARGE_PAGE_SIZE), which is where it starts. */
void eeprom_set_page_size(uint8_t size);
uint8_t eeprom_page_size(bool large);

/* Page writes split at page boundaries, each waited for with acknowledge polling, so the
 * bytes are stored when this returns EEPROM_OK. */
enum eeprom_result eeprom_write(bool large, uint16_t address, const volatile __xdata uint8_t *data,
                                uint8_t length);

#endif
