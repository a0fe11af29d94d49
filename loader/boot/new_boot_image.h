#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "boot/boot_words.h"
#include "files/run_folder.h"

// The EEPROM contents `old_contents` with the boot record's ids (and, where given, DID and
// configuration byte) changed and everything else kept, a C2 firmware included; a part with no
// boot record gets a C0 record in its first 8 bytes.
std::vector<uint8_t> contentsWithIds(std::span<const uint8_t> old_contents, const IdsChange& change);

// A part of `part_size` bytes holding a C2 image of the firmware in the Intel HEX file
// `firmware_file`, which counts from `folder` (its data records' bytes, loaded into RAM from their addresses,
// in records of at most 1023 bytes), under the ids of `change`, erased (0xFF) after it. Throws VantrelError
// when the file cannot be read or the image does not fit the part.
std::vector<uint8_t> c2ContentsFromFirmware(const char* firmware_file, const RunFolder& folder,
                                            const IdsChange& change, std::size_t part_size);
