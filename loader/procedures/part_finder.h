#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fx2/eeprom_types.h"
#include "fx2/requests.h"

// Which EEPROM part a board holds, found from read-only probes alone: which address width
// answers, and the part's size by wrap-around. A part answers the addresses past its end with
// its own bytes again (its address counter wraps, or it ignores its address pins) or, when it
// decodes its pins, leaves them unanswered (our firmware gives such a block as 0xCD bytes); so
// the blocks at a candidate size equal those at 0, or nobody answers there. Pure: the probe's
// answers in, the finding out.

using EepromBlock = std::array<uint8_t, MAX_EP0_PACKET_SIZE>;

// What the probes answered.
struct PartProbe {
    // The address width at which a part answers; none when neither does.
    std::optional<EepromRequest> access;
    // Blocks read with that width, by EEPROM address (probeAddresses); a block that the
    // firmware refused is absent.
    std::map<uint32_t, EepromBlock> blocks;
    // The largest size the probe can tell, parts larger than it not considered; 0: every part
    // of the width.
    uint32_t extent = 0;
};

// The probe that a read of the whole part through a type is: every block of its size.
PartProbe readProbe(std::span<const uint8_t> eeprom_read, EepromRequest access);

// The addresses whose blocks tell the size of a part of this width: every block of the
// largest small part (a few dozen transfers), or for the large parts the first 256 bytes and
// the 256 bytes at each candidate size.
std::vector<uint32_t> probeAddresses(EepromRequest access);

struct PartFinding {
    // The table's rows that fit, smallest first (equal sizes in table order); empty when no
    // part answers.
    std::vector<const EepromTypes*> parts;
    EepromRequest access = EepromRequest_Small;
    // The size at which the contents were seen to repeat as a smaller part's do; 0 if none.
    uint32_t repeats_every = 0;
    // The address from which no part answers; 0 when every block probed was answered.
    uint32_t unanswered_from = 0;
    // Several sizes fit: every block that could show a repeat holds one byte value throughout,
    // and a blank part mirrors nothing.
    bool blank = false;
    // Every block up to the probe's extent was read, so `blank` covers all of it.
    bool whole = false;

    bool none() const { return parts.empty(); }
    bool fits(const EepromTypes& type) const;
};

PartFinding findPart(const PartProbe& probe);

// "EEPROM found: 24LC02 (256 bytes, one-byte address)", without the line end.
std::string foundLine(const PartFinding& finding);

// Throws, naming the part found and the -t values that fit, when `type` is not among them. An
// image given (`image_to_program`) that itself repeats at the size found goes through: written
// through the type, the part keeps the last bytes that alias each of its own, all of them equal,
// so it ends up holding the image.
void refuseDisagreeingType(const PartFinding& finding, const EepromTypes& type,
                           std::span<const uint8_t> image_to_program = {});

// The row that a run without -t reads and verifies with: the part found, or for a blank part
// the largest that fits, whose read covers every smaller one.
const EepromTypes& typeToRead(const PartFinding& finding);

// The row that a run without -t programs an image of `image_size` bytes with: the part found,
// or for a blank part read whole the smallest that fits, where the image fits that too (written
// at that size, any larger part keeps 0xFF past it, as the image asks). Throws otherwise.
const EepromTypes& typeToProgram(const PartFinding& finding, uint32_t image_size);

// Advice for a board on whose I2C bus no EEPROM answers.
extern const char* const NO_EEPROM_ADVICE;
