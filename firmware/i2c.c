/* The I2C controller driven by polling, in the order the chip's documentation gives for sending
 * and receiving. Every wait gives up after a fixed number of polls, so a stuck bus or a dead
 * controller ends the transfer with I2C_FAULT instead of hanging the firmware. */
#include "i2c.h"

#include "fx2_registers.h"

/* The longest legitimate wait is one byte with its acknowledge bit plus a start or stop
 * condition at 100 kHz: about 11 bit times, 110 us. Each polling loop below is at least 15
 * bytes of code and the FX2's core takes at least one 4-clock cycle per code byte, so a poll
 * takes at least 1.25 us at 48 MHz and 2000 polls at least 2.5 ms: over 20 times the longest
 * legitimate wait. A dead bus thus fails a request within a few milliseconds, far inside the
 * host's 500 ms timeout. */
#ifndef POLLS_PER_WAIT
#define POLLS_PER_WAIT 2000u
#endif

/* The I2C clock. The bench builds a 400 kHz variant to show what the faster clock would give. */
#ifndef I2C_CLOCK
#define I2C_CLOCK I2CTL_100KHZ
#endif

/* A test build that leaves LASTRD out (see tests/loader_board) shows that the tests catch it. */
#ifdef FIRMWARE_MUTANT_SKIP_LASTRD
#define LAST_READ 0
#else
#define LAST_READ I2CS_LASTRD
#endif

static enum i2c_result wait_done(void)
{
    uint16_t polls_left = POLLS_PER_WAIT;
    uint8_t status;
    while (!((status = I2CS) & (I2CS_DONE | I2CS_BERR))) {
        if (--polls_left == 0) {
            return I2C_FAULT;
        }
    }
    if (status & I2CS_BERR) {
        return I2C_FAULT;
    }
    return (status & I2CS_ACK) ? I2C_OK : I2C_NOT_ACKNOWLEDGED;
}

static enum i2c_result wait_stop_sent(void)
{
    uint16_t polls_left = POLLS_PER_WAIT;
    while (I2CS & I2CS_STOP) {
        if (--polls_left == 0) {
            return I2C_FAULT;
        }
    }
    return I2C_OK;
}

/* Sets STOP and reads the last byte from I2DAT with the very next instruction, as the chip's
 * documented read sequence requires. DPTR points at I2CS and R0, paged by MPAGE (SFR 0x92), at
 * I2DAT, so that nothing comes between the two accesses. */
static uint8_t stop_then_read_last_byte(void) __naked
{
    /* sdcc's inline assembly keeps one instruction a line. */
    /* clang-format off */
    __asm
        mov     0x92,#0xE6
        mov     r0,#0x79
        mov     dptr,#0xE678
        mov     a,#0x40
        movx    @dptr,a
        movx    a,@r0
        mov     dpl,a
        ret
    __endasm;
    /* clang-format on */
}

void i2c_init(void)
{
    I2CTL = I2C_CLOCK;
}

uint8_t i2c_boot_eeprom_id(void)
{
    return I2CS & (I2CS_ID1 | I2CS_ID0);
}

enum i2c_result i2c_start(uint8_t address_byte)
{
    I2CS = I2CS_START;
    I2DAT = address_byte;
    return wait_done();
}

enum i2c_result i2c_write_byte(uint8_t value)
{
    I2DAT = value;
    return wait_done();
}

enum i2c_result i2c_read_then_stop(volatile __xdata uint8_t *data, uint8_t length)
{
    uint8_t last = length - 1;
    uint8_t i;

    if (length == 1) {
        I2CS = LAST_READ;
    }
    /* This read returns nothing yet; it clocks in the first byte. */
    (void)I2DAT;
    for (i = 0; i != last; i++) {
        if (wait_done() == I2C_FAULT) {
            return I2C_FAULT;
        }
        /* Taking a byte clocks in the next one; with LASTRD set, that one is the last and is
         * not acknowledged, which tells the part to stop sending. */
        if (i + 1 == last) {
            I2CS = LAST_READ;
        }
        data[i] = I2DAT;
    }
    if (wait_done() == I2C_FAULT) {
        return I2C_FAULT;
    }
    data[last] = stop_then_read_last_byte();
    return wait_stop_sent();
}

enum i2c_result i2c_stop(void)
{
    I2CS = I2CS_STOP;
    return wait_stop_sent();
}
