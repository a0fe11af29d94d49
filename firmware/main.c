/* The EEPROM access firmware: raises the CPU clock, looks at the board's I2C bus once and serves
 * the EEPROM requests and its own request 0xC6 on endpoint 0 for as long as it runs. It never
 * touches USBCS: the board stays connected as it is, and the chip goes on answering the standard
 * requests and 0xA0 itself. */
#include "eeprom_requests.h"
#include "fx2_registers.h"
#include "identify.h"

/* sdcc's start-up code pages external data through this register; on the FX2 it is MPAGE, not
 * the 8051's P2 (a port pin here). */
__sfr __at(0x92) _XPAGE;

void main(void)
{
    /* 48 MHz: the CPU's share of each request (EP0 copies, the steps between I2C bytes) gets as
     * short as it can be, and the bounded waits are reckoned at this speed. */
    CPUCS = (CPUCS & ~CPUCS_CLKSPD_MASK) | CPUCS_CLKSPD_48MHZ;
    /* A setup packet from before the start is the chip's own (request 0xA0, the release),
     * unless the host's next request has come in already: that one is served. */
    if (SETUPDAT[1] == REQUEST_FIRMWARE_LOAD ||
        (SETUPDAT[0] & REQUEST_TYPE_MASK) != REQUEST_TYPE_VENDOR) {
        USBIRQ = USBIRQ_SUDAV;
    }
    identify_survey_board();

    for (;;) {
        struct setup_packet setup;
        if (ep0_take_setup(&setup)) {
#ifndef FIRMWARE_WITHOUT_IDENTIFY
            if (setup.request == REQUEST_IDENTIFY) {
                serve_identify_request(&setup);
            } else
#endif
            {
                serve_eeprom_request(&setup);
            }
        }
    }
}
