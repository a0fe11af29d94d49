/* Endpoint 0 through SETUPDAT, EP0BUF, its byte count and EP0CS, polled: the firmware has
 * nothing else to do between requests, so no interrupt is needed. */
#include "endpoint0.h"

#include "fx2_registers.h"

bool ep0_take_setup(__data struct setup_packet *setup)
{
    if (!(USBIRQ & USBIRQ_SUDAV)) {
        return false;
    }
    /* Cleared before the copy, so that a setup packet arriving meanwhile is seen next time. */
    USBIRQ = USBIRQ_SUDAV;
    setup->request_type = SETUPDAT[0];
    setup->request = SETUPDAT[1];
    setup->value = SETUPDAT[2] | (uint16_t)SETUPDAT[3] << 8;
    setup->index = SETUPDAT[4] | (uint16_t)SETUPDAT[5] << 8;
    setup->length = SETUPDAT[6] | (uint16_t)SETUPDAT[7] << 8;
    return true;
}

void ep0_send(uint8_t length)
{
    EP0BCH = 0;
    SYNC_DELAY();
    EP0BCL = length;
    EP0CS = EP0CS_HSNAK;
}

bool ep0_receive(uint8_t *count)
{
    /* Writing the byte count arms the endpoint for the host's data. */
    EP0BCL = 0;
    SYNC_DELAY();
    while (EP0CS & EP0CS_BUSY) {
        if (USBIRQ & USBIRQ_SUDAV) {
            return false;
        }
    }
    *count = EP0BCL;
    return true;
}

void ep0_acknowledge(void)
{
    EP0CS = EP0CS_HSNAK;
}

void ep0_stall(void)
{
    /* Clearing HSNAK along with the stall ends the status stage too, with the stall. */
    EP0CS = EP0CS_STALL | EP0CS_HSNAK;
}
