// What an input file holds, looked at before it is converted, so that -x can choose the direction.
#pragma once

#include <optional>
#include <string>

// Whether the regular file name starts as Intel HEX text (engine/content_kind.h); nothing for a
// file that shows neither (empty, or blanks only), that cannot be looked at twice (a pipe, a
// FIFO, a device) or that does not open, for which the extension decides as before.
std::optional<bool> holdsIntelHex(const std::string& name);
