/* What the firmware knows of the EEPROM parts it serves, in one place: the requests, the I2C
 * addresses, the page sizes and the sizes its range checks use. Only macros, so that the host's
 * tests can hold these facts against the simulated board's part table. */
#ifndef EEPROM_PARTS_H
#define EEPROM_PARTS_H

/* One request per address width: small parts (24LC01 to 24LC16) take a 1-byte word address,
 * large parts (24LC32 and up) a 2-byte one. */
#define REQUEST_SMALL_EEPROM 0xA2
#define REQUEST_LARGE_EEPROM 0xA9

/* As FX2 boards strap the boot EEPROM: small parts at 0x50 (the address bits above 8 going into
 * the low bits of the device address), large parts at 0x51 with A0 tied high. */
#define SMALL_DEVICE 0x50
#define LARGE_DEVICE 0x51

/* The page size that writes use until the host sets the part's own: the smallest page among the
 * parts of each kind, so that no page write crosses a page boundary of any part of that kind
 * (24LC01/02: 8 bytes; 24LC32/64: 32). Test builds with a wrong page size show that the tests
 * catch it (see tests/loader_board). */
#ifndef SMALL_PAGE_SIZE
#define SMALL_PAGE_SIZE 8
#endif
#ifndef LARGE_PAGE_SIZE
#define LARGE_PAGE_SIZE 32
#endif

/* The largest page of a part served (24LC512: 128 bytes); the host may set any power of two up
 * to it. */
#define LARGEST_PAGE_SIZE 128

/* Small parts span 2 KiB at most through their device address bits (the 24LC16's three). */
#define SMALL_EEPROM_ADDRESS_SPAN 0x800u
/* The largest small part served (24LC16); a small part that the boot loader found is no larger. */
#define LARGEST_SMALL_PART 0x800u

#endif
