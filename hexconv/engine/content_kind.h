// Telling Intel HEX text from binary data by what a file holds, not by its name.
#pragma once

#include <cstddef>
#include <string_view>

// How much of the start of a file the test looks at; blanks beyond it leave the file binary.
inline constexpr std::size_t kContentProbeSize = 0x2000;

enum class TContentKind {
    // The first character other than a blank or a line end is ':', and the line from there is
    // one whole record (hex digits only, as many as its byte count gives; the checksum is the
    // reader's to check) followed by a line end or the end of the file.
    ckIntelHex,
    ckBinary,
    // Nothing but blanks and line ends, or nothing at all: no sign either way.
    ckBlank,
};

// What the start of a file shows it to be.
TContentKind contentKind(std::string_view head);
