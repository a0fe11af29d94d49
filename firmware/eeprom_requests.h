/* The vendor requests 0xA2 (small EEPROM parts) and 0xA9 (large parts) on endpoint 0. */
#ifndef EEPROM_REQUESTS_H
#define EEPROM_REQUESTS_H

#include "endpoint0.h"

/* Serves one request that reached the firmware and is not 0xC6; stalls every request but the
 * EEPROM requests. */
void serve_eeprom_request(const __data struct setup_packet *setup);

#endif
