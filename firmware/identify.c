/* Request 0xC6. IN: the firmware's identity and what it found, from what it already holds (the
 * bus is touched only when wValue asks for a new probe). OUT: the page size of writes and the I2C
 * clock, in wValue, with no data stage. Every other form stalls and changes nothing.
 *
 * The probe addresses each of 0x50-0x57 for writing and stops at once: no word address and no
 * data, so no EEPROM changes (the same as acknowledge polling). It runs between requests, when no
 * write cycle of ours is under way; every step is a bounded wait, and a bus fault ends it.
 *
 * The boot EEPROM's clock: the boot loader reads its EEPROM at 400 kHz when bit 0 of the
 * configuration byte (byte 7 of a C0 or C2 record) is set (EZ-USB FX2 Technical Reference Manual
 * v2.1, section 3.4, Tables 3-4 and 3-5). A board whose boot record asks for it has shown that
 * its bus takes fast mode, so the firmware does the same; every other board keeps 100 kHz. */
#include "identify.h"

#include "eeprom.h"
#include "fx2_registers.h"
#include "i2c.h"

#define FIRMWARE_VERSION_MAJOR 1
#define FIRMWARE_VERSION_MINOR 0
#define IDENTIFY_LAYOUT 1
#define IDENTIFY_LENGTH 12

#define REQUEST_TYPE_VENDOR_OUT 0x40
#define REQUEST_TYPE_VENDOR_IN 0xC0

#define PROBE_FIRST_DEVICE 0x50
#define PROBE_DEVICES 8
#define PROBE_AGAIN 0x0001

#define SURVEY_BUS_FAULT 0x01

/* The clock units of the request: 100 kHz steps. */
#define CLOCK_BOARD 0
#define CLOCK_100KHZ 1
#define CLOCK_400KHZ 4

#define CLOCK_FROM_DEFAULT 0
#define CLOCK_FROM_BOOT_RECORD 1
#define CLOCK_FROM_HOST 2

#define BOOT_RECORD_LENGTH 8
#define BOOT_RECORD_CONFIG 7
#define CONFIG_400KHZ 0x01

static uint8_t acknowledged;
static uint8_t survey_flags;
static bool boot_record_fast;
static uint8_t clock_source;
static __xdata uint8_t boot_record[BOOT_RECORD_LENGTH];

static void probe_devices(void)
{
    uint8_t i;
    acknowledged = 0;
    survey_flags = 0;
    for (i = 0; i != PROBE_DEVICES; i++) {
        enum i2c_result result = i2c_probe(PROBE_FIRST_DEVICE + i);
        if (result == I2C_FAULT) {
            survey_flags |= SURVEY_BUS_FAULT;
            return;
        }
        if (result == I2C_OK) {
            acknowledged |= 1 << i;
        }
    }
}

static bool boot_record_asks_fast(void)
{
    enum boot_eeprom found = eeprom_found_at_boot();
    if (found == BOOT_EEPROM_NONE ||
        eeprom_read(found == BOOT_EEPROM_LARGE, 0, boot_record, BOOT_RECORD_LENGTH) != EEPROM_OK) {
        return false;
    }
    return (boot_record[0] == 0xC0 || boot_record[0] == 0xC2) &&
           (boot_record[BOOT_RECORD_CONFIG] & CONFIG_400KHZ) != 0;
}

/* The board's own choice: 400 kHz when its boot record asks for it. */
static void use_board_clock(void)
{
    i2c_set_clock(boot_record_fast);
    clock_source = boot_record_fast ? CLOCK_FROM_BOOT_RECORD : CLOCK_FROM_DEFAULT;
}

void identify_survey_board(void)
{
    /* At 100 kHz, which every board that booted has shown to take. */
    i2c_set_clock(false);
    probe_devices();
    boot_record_fast = boot_record_asks_fast();
    use_board_clock();
}

static void send_identity(uint16_t length)
{
    uint8_t found = i2c_boot_eeprom_id();
    EP0BUF[0] = 'E';
    EP0BUF[1] = 'A';
    EP0BUF[2] = IDENTIFY_LAYOUT;
    EP0BUF[3] = FIRMWARE_VERSION_MAJOR;
    EP0BUF[4] = FIRMWARE_VERSION_MINOR;
    EP0BUF[5] = ((found & I2CS_ID0) ? 0x01 : 0) | ((found & I2CS_ID1) ? 0x02 : 0);
    EP0BUF[6] = acknowledged;
    EP0BUF[7] = survey_flags;
    EP0BUF[8] = eeprom_page_size(false);
    EP0BUF[9] = eeprom_page_size(true);
    EP0BUF[10] = i2c_clock_is_fast() ? CLOCK_400KHZ : CLOCK_100KHZ;
    EP0BUF[11] = clock_source;
    ep0_send(length < IDENTIFY_LENGTH ? (uint8_t)length : IDENTIFY_LENGTH);
}

static void serve_identify(const __data struct setup_packet *setup)
{
    if (setup->value & ~PROBE_AGAIN) {
        ep0_stall();
        return;
    }
    if (setup->value & PROBE_AGAIN) {
        bool fast = i2c_clock_is_fast();
        i2c_set_clock(false);
        probe_devices();
        i2c_set_clock(fast);
    }
    if (setup->length == 0) {
        ep0_acknowledge();
    } else {
        send_identity(setup->length);
    }
}

static bool is_power_of_two(uint8_t value)
{
    return value != 0 && (value & (value - 1)) == 0;
}

static void serve_settings(const __data struct setup_packet *setup)
{
    uint8_t page_size = setup->value & 0xFF;
    uint8_t clock = setup->value >> 8;
    bool page_size_valid =
        page_size == 0 || (is_power_of_two(page_size) && page_size <= LARGEST_PAGE_SIZE);
    bool clock_valid = clock == CLOCK_BOARD || clock == CLOCK_100KHZ || clock == CLOCK_400KHZ;
    if (setup->length != 0 || !page_size_valid || !clock_valid) {
        ep0_stall();
        return;
    }
    eeprom_set_page_size(page_size);
    if (clock == CLOCK_BOARD) {
        use_board_clock();
    } else {
        i2c_set_clock(clock == CLOCK_400KHZ);
        clock_source = CLOCK_FROM_HOST;
    }
    ep0_acknowledge();
}

void serve_identify_request(const __data struct setup_packet *setup)
{
    if (setup->request_type == REQUEST_TYPE_VENDOR_IN) {
        serve_identify(setup);
    } else if (setup->request_type == REQUEST_TYPE_VENDOR_OUT) {
        serve_settings(setup);
    } else {
        ep0_stall();
    }
}
