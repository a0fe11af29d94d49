/* Request 0xC6: what the firmware found on the board, and the host's settings for the writes and
 * the I2C clock (the layout is in firmware/README.md). */
#ifndef IDENTIFY_H
#define IDENTIFY_H

#include "endpoint0.h"

#define REQUEST_IDENTIFY 0xC6

/* Looks at the board once, before the first request: which of 0x50-0x57 answer, and whether the
 * boot EEPROM asks for a 400 kHz clock. Leaves the clock at 100 or 400 kHz accordingly. */
void identify_survey_board(void);

/* Serves request 0xC6 in either direction. */
void serve_identify_request(const __data struct setup_packet *setup);

#endif
