/* Endpoint 0 as the firmware sees it with the chip answering the standard requests itself:
 * setup packets of the other requests, their data stages and their status stage. */
#ifndef ENDPOINT0_H
#define ENDPOINT0_H

#include <stdbool.h>
#include <stdint.h>

/* Held in internal data memory: pointers to it are __data pointers, which sdcc reads directly,
 * where a generic pointer would cost a library call for every field. */
struct setup_packet {
    uint8_t request_type;
    uint8_t request;
    uint16_t value;
    uint16_t index;
    uint16_t length;
};

/* When a setup packet has arrived since the last call: copies it out and returns true. */
bool ep0_take_setup(__data struct setup_packet *setup);

/* IN data stage of the `length` (1 to 64) bytes placed in EP0BUF, then the status stage. */
void ep0_send(uint8_t length);

/* Takes the OUT data stage into EP0BUF and returns true with its byte count, or returns false
 * when the host gave up on this request and sent a new setup packet instead. */
bool ep0_receive(uint8_t *count);

/* Completes the status stage: the request succeeded. */
void ep0_acknowledge(void);

/* Ends the request with a stall: the host sees it fail. */
void ep0_stall(void);

#endif
