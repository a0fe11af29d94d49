#pragma once

#include <cstdint>
#include <span>

#include "fx2/eeprom_types.h"

// Throws, before anything is saved or written, when the read of the whole part before
// programming shows a part smaller than the type, of the same address width. Such a part answers
// the addresses past its end with its own bytes again (its address counter wraps, or it ignores
// the higher address bits), or, when it decodes its address pins, leaves them unanswered, which
// our firmware gives as 0xCD blocks. Programming goes on where it cannot change the part but as
// meant: a blank part (one byte value; only its repeat is seen, nothing can be lost) and an image
// that itself repeats at the part's size. `new_image` is empty when the user's file could not be
// loaded.
void refuseSmallerPart(std::span<const uint8_t> eeprom_read, std::span<const uint8_t> new_image,
                       const EepromTypes& eepromType);
