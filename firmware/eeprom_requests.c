/* Requests 0xA2 and 0xA9: bmRequestType 0xC0 returns wLength bytes of the EEPROM from byte
 * address wValue; 0x40 stores the wLength bytes of the data stage from wValue on, and the status
 * stage completes only once they are written. wLength is 0 to 64 (one packet); wIndex is not
 * used.
 *
 * A request that would reach past the boot EEPROM stalls without touching the bus: one of the
 * other kind than the part the boot loader found, whose addresses would land in that part or in
 * another device, and a small-part range beyond the largest small part. Where the boot loader
 * found nothing, both kinds are tried, within the 2 KiB that a small part's requests can address.
 *
 * Failures are never silent: a read that the part does not acknowledge answers 0xCD bytes,
 * which the host takes as a read of the wrong EEPROM kind; a write that is not acknowledged or
 * does not finish, and a bus fault in either direction, stall the request. */
#include "eeprom_requests.h"

#include "eeprom.h"
#include "fx2_registers.h"

#define REQUEST_TYPE_VENDOR_OUT 0x40
#define REQUEST_TYPE_VENDOR_IN 0xC0
#define UNANSWERED_READ_BYTE 0xCD

static void serve_read(bool large, uint16_t address, uint8_t length)
{
    enum eeprom_result result = eeprom_read(large, address, EP0BUF, length);
    if (result == EEPROM_BUS_FAULT) {
        ep0_stall();
        return;
    }
    if (result == EEPROM_NOT_ANSWERING) {
        uint8_t i;
        for (i = 0; i != length; i++) {
            EP0BUF[i] = UNANSWERED_READ_BYTE;
        }
    }
    ep0_send(length);
}

static void serve_write(bool large, uint16_t address, uint8_t length)
{
    uint8_t received;
    if (!ep0_receive(&received)) {
        return;
    }
    if (received != length || eeprom_write(large, address, EP0BUF, length) != EEPROM_OK) {
        ep0_stall();
        return;
    }
    ep0_acknowledge();
}

static bool within_boot_eeprom(bool large, uint16_t address, uint16_t length)
{
    uint32_t end = (uint32_t)address + length;
    switch (eeprom_found_at_boot()) {
    case BOOT_EEPROM_SMALL:
        return !large && end <= LARGEST_SMALL_PART;
    case BOOT_EEPROM_LARGE:
        /* Large parts take any 16-bit address (they wrap inside). */
        return large;
    default:
        return large || end <= SMALL_EEPROM_ADDRESS_SPAN;
    }
}

void serve_eeprom_request(const __data struct setup_packet *setup)
{
    bool large = setup->request == REQUEST_LARGE_EEPROM;
    bool eeprom_request = large || setup->request == REQUEST_SMALL_EEPROM;
    bool read = setup->request_type == REQUEST_TYPE_VENDOR_IN;
    bool write = setup->request_type == REQUEST_TYPE_VENDOR_OUT;

    if (!eeprom_request || !(read || write) || setup->length > EP0BUF_SIZE ||
        !within_boot_eeprom(large, setup->value, setup->length)) {
        ep0_stall();
    } else if (setup->length == 0) {
        ep0_acknowledge();
    } else if (read) {
        serve_read(large, setup->value, (uint8_t)setup->length);
    } else {
        serve_write(large, setup->value, (uint8_t)setup->length);
    }
}
