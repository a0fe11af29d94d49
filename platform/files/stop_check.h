#pragma once

// What a wait for a FIFO's partner calls every few milliseconds; it ends the wait by throwing.
// Null (the default) waits for as long as it takes. The run that handles stop signals sets it.
namespace platform {

void setStopCheck(void (*check)());

}  // namespace platform
