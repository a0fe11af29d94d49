/* The I2C controller driven by polling, in the order the chip's documentation gives for sending
 * and receiving. Every wait gives up after a fixed number of polls, so a stuck bus or a dead
 * controller ends the transfer with I2C_FAULT instead of hanging the firmware. */
#include "i2c.h"

#include "fx2_registers.h"

/* The longest legitimate wait is one byte with its acknowledge bit plus a start or stop
 * condition at 100 kHz: about 11 bit times, 110 us. A poll of each loop below takes at least 11
 * machine cycles of the FX2's core (the read loop's MOVX with its default stretch, ANL, JNZ and
 * DJNZ: 3 + 2 + 3 + 3, per the instruction table of the technical reference manual; the compiled
 * loops take 13 and 15), so at 48 MHz a poll takes at least 0.92 us and 3000 polls at least
 * 2.75 ms: 25 times the longest legitimate wait. A dead bus thus fails a request within a few
 * milliseconds, far inside the host's 500 ms timeout. */
#ifndef POLLS_PER_WAIT
#define POLLS_PER_WAIT 3000
#endif
/* The count as two 8-bit down-counters (the low byte first, then 256 polls for each further
 * unit of the high byte), which sdcc turns into DJNZ: fx2sim recognises such a wait and skips
 * its rounds up to the next I2C event, with the same result as running them. */
#if (POLLS_PER_WAIT & 0xFF) != 0
#define POLLS_HIGH_COUNT ((POLLS_PER_WAIT >> 8) + 1)
#else
#define POLLS_HIGH_COUNT (POLLS_PER_WAIT >> 8)
#endif
#define POLLS_LOW ((uint8_t)(POLLS_PER_WAIT & 0xFF))
#define POLLS_HIGH ((uint8_t)POLLS_HIGH_COUNT)

/* Numbers into the text of inline assembly. */
#define ASM_TEXT_(x) #x
#define ASM_TEXT(x) ASM_TEXT_(x)

/* A test build that leaves LASTRD out (see tests/loader_board) shows that the tests catch it. */
#ifdef FIRMWARE_MUTANT_SKIP_LASTRD
#define LAST_READ 0
#else
#define LAST_READ I2CS_LASTRD
#endif

/* The bounded wait for DONE, written out where it is used: at 400 kHz a byte takes 270 cycles of
 * the CPU, and a call per byte would hold the bus up by some 25 of them. Leaves I2CS as the wait
 * ended in `status`: DONE and BERR both clear when it ran out. */
#define WAIT_DONE_INTO(status)                                           \
    do {                                                                 \
        uint8_t low_ = POLLS_LOW;                                        \
        uint8_t high_ = POLLS_HIGH;                                      \
        do {                                                             \
            do {                                                         \
                (status) = I2CS;                                         \
                if ((status) & (I2CS_DONE | I2CS_BERR)) {                \
                    break;                                               \
                }                                                        \
            } while (--low_ != 0);                                       \
        } while (!((status) & (I2CS_DONE | I2CS_BERR)) && --high_ != 0); \
    } while (0)

#define BYTE_DONE(status) (((status) & (I2CS_DONE | I2CS_BERR)) == I2CS_DONE)

static enum i2c_result byte_result(uint8_t status)
{
    if (!BYTE_DONE(status)) {
        return I2C_FAULT;
    }
    return (status & I2CS_ACK) ? I2C_OK : I2C_NOT_ACKNOWLEDGED;
}

static enum i2c_result wait_done(void)
{
    uint8_t status;
    WAIT_DONE_INTO(status);
    return byte_result(status);
}

static enum i2c_result wait_stop_sent(void)
{
    uint8_t low = POLLS_LOW;
    uint8_t high = POLLS_HIGH;
    do {
        do {
            if (!(I2CS & I2CS_STOP)) {
                return I2C_OK;
            }
        } while (--low != 0);
    } while (--high != 0);
    return I2C_FAULT;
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

/* Takes the bytes of a sequential read from I2DAT into `data`, `count` (1 to 255) of them, each
 * once DONE shows it in, with LASTRD set before the last of them is taken; the byte being
 * clocked in when it returns is the one after them. Returns 0, or 2 on a bus error or an
 * exhausted wait. In assembly, so that the bus stands still for as few cycles as can be between
 * DONE and the read of I2DAT that starts the next byte: about a microsecond at 48 MHz, where the
 * compiled C took three, against 22.5 us for a byte at 400 kHz. The wait is the bounded count of
 * DJNZ rounds of every other wait; R0 reaches I2CS and I2DAT through MPAGE (SFR 0x92). sdcc
 * takes a naked function to leave the registers alone, so those it uses are saved. */
static uint8_t take_read_bytes(volatile __xdata uint8_t *data, uint8_t count) __naked
{
    (void)data;
    (void)count;
    /* clang-format off */
    __asm__("        push    ar0\n"
            "        push    ar5\n"
            "        push    ar6\n"
            "        push    ar7\n"
            "        mov     r7,_take_read_bytes_PARM_2\n"
            "        mov     0x92,#0xE6\n"
            "        mov     r0,#0x78\n"
            "00001$: mov     r6,#(" ASM_TEXT(POLLS_PER_WAIT) " & 0xff)\n"
            "        mov     r5,#" ASM_TEXT(POLLS_HIGH_COUNT) "\n"
            "00002$: movx    a,@r0\n"
            "        anl     a,#0x05\n"
            "        jnz     00003$\n"
            "        djnz    r6,00002$\n"
            "        djnz    r5,00002$\n"
            "        sjmp    00005$\n"
            "00003$: cjne    a,#0x01,00005$\n"
            "        cjne    r7,#0x01,00004$\n"
            "        mov     a,#" ASM_TEXT(LAST_READ) "\n"
            "        movx    @r0,a\n"
            "00004$: inc     r0\n"
            "        movx    a,@r0\n"
            "        dec     r0\n"
            "        movx    @dptr,a\n"
            "        inc     dptr\n"
            "        djnz    r7,00001$\n"
            "        mov     dpl,#0x00\n"
            "        sjmp    00006$\n"
            "00005$: mov     dpl,#0x02\n"
            "00006$: pop     ar7\n"
            "        pop     ar6\n"
            "        pop     ar5\n"
            "        pop     ar0\n"
            "        ret");
    /* clang-format on */
}

void i2c_set_clock(bool fast)
{
    I2CTL = fast ? I2CTL_400KHZ : I2CTL_100KHZ;
}

bool i2c_clock_is_fast(void)
{
    return (I2CTL & I2CTL_400KHZ) != 0;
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

enum i2c_result i2c_write_bytes(const volatile __xdata uint8_t *data, uint8_t count)
{
    uint8_t status;
    for (; count != 0; count--) {
        I2DAT = *data++;
        WAIT_DONE_INTO(status);
        if (!BYTE_DONE(status) || !(status & I2CS_ACK)) {
            return byte_result(status);
        }
    }
    return I2C_OK;
}

enum i2c_result i2c_read_then_stop(volatile __xdata uint8_t *data, uint8_t length)
{
    uint8_t last = length - 1;

    if (length == 1) {
        I2CS = LAST_READ;
    }
    /* This read returns nothing yet; it clocks in the first byte. */
    (void)I2DAT;
    if (last != 0 && take_read_bytes(data, last) != 0) {
        return I2C_FAULT;
    }
    if (wait_done() == I2C_FAULT) {
        return I2C_FAULT;
    }
    data[last] = stop_then_read_last_byte();
    return wait_stop_sent();
}

enum i2c_result i2c_probe(uint8_t device)
{
    enum i2c_result result = i2c_start(device << 1);
    if (result == I2C_FAULT) {
        i2c_stop();
        return I2C_FAULT;
    }
    return i2c_stop() == I2C_FAULT ? I2C_FAULT : result;
}

enum i2c_result i2c_stop(void)
{
    I2CS = I2CS_STOP;
    return wait_stop_sent();
}
