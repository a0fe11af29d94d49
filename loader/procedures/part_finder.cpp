#include "procedures/part_finder.h"

#include <algorithm>

#include "error/vantrel_error.h"

namespace {

// Our firmware's answer for a block that no part acknowledged.
constexpr uint8_t UNANSWERED_BYTE = 0xCD;
// The large parts are compared over their first 256 bytes: a boot record and the code after it.
constexpr uint32_t LARGE_SAMPLE = 4 * MAX_EP0_PACKET_SIZE;

const char* const NOTHING_DONE = "; nothing was saved or written";

bool uniform(const EepromBlock& block, uint8_t value) {
    return std::ranges::all_of(block, [value](uint8_t b) { return b == value; });
}

bool uniform(const EepromBlock& block) {
    return uniform(block, block[0]);
}

// The sizes of the table's parts of this width, smallest first, each once.
std::vector<uint32_t> sizesOf(EepromRequest access) {
    std::vector<uint32_t> sizes;
    for (const EepromTypes& row : eepromTypes) {
        if (row.eepromAccessType == access) sizes.push_back(row.size);
    }
    std::ranges::sort(sizes);
    sizes.erase(std::unique(sizes.begin(), sizes.end()), sizes.end());
    return sizes;
}

const char* widthName(EepromRequest access) {
    return access == EepromRequest_Small ? "one-byte" : "two-byte";
}

// "24LC01, 24LC02 or 24LC04".
std::string names(const std::vector<const EepromTypes*>& parts) {
    std::string text;
    for (size_t i = 0; i < parts.size(); i++) {
        text += (i == 0 ? "" : i + 1 == parts.size() ? " or " : ", ") + std::string(parts[i]->name);
    }
    return text;
}

// Where the run of unanswered blocks that ends the probe starts, when it starts where a part of
// the table would end; 0 otherwise (0xCD bytes elsewhere are the part's own).
uint32_t unansweredFrom(const PartProbe& probe, const std::vector<uint32_t>& sizes) {
    uint32_t from = 0;
    for (auto it = probe.blocks.rbegin(); it != probe.blocks.rend() && uniform(it->second, UNANSWERED_BYTE);
         ++it) {
        from = it->first;
    }
    return std::ranges::find(sizes, from) != sizes.end() ? from : 0;
}

// How the probed blocks at and past `size` (below `limit`) compare with those they would
// mirror in a part of that size.
enum class Mirror { Differs, Blank, Repeats };

Mirror mirrorAt(const PartProbe& probe, uint32_t size, uint32_t limit) {
    bool seen = false;
    for (auto it = probe.blocks.lower_bound(size); it != probe.blocks.end() && it->first < limit; ++it) {
        const auto mirrored = probe.blocks.find(it->first % size);
        if (mirrored == probe.blocks.end()) continue;
        if (mirrored->second != it->second) return Mirror::Differs;
        seen = seen || !uniform(it->second);
    }
    return seen ? Mirror::Repeats : Mirror::Blank;
}

std::string description(const PartFinding& finding) {
    const uint32_t smallest = finding.parts.front()->size;
    const uint32_t largest = finding.parts.back()->size;
    if (smallest == largest) {
        return "a " + names(finding.parts) + " (" + std::to_string(smallest) + " bytes)";
    }
    if (smallest == sizesOf(finding.access).front()) {
        return "at most " + std::to_string(largest) + " bytes";
    }
    return std::to_string(smallest) + " to " + std::to_string(largest) + " bytes";
}

std::vector<const EepromTypes*> rowsOfSize(EepromRequest access, uint32_t size) {
    std::vector<const EepromTypes*> rows;
    for (const EepromTypes& row : eepromTypes) {
        if (row.eepromAccessType == access && row.size == size) rows.push_back(&row);
    }
    return rows;
}

bool repeatsEvery(std::span<const uint8_t> image, uint32_t period) {
    for (size_t i = period; i < image.size(); i++) {
        if (image[i] != image[i % period]) return false;
    }
    return true;
}

}  // namespace

const char* const NO_EEPROM_ADVICE =
    "Hint: no EEPROM answers on the board's I2C bus: it is missing, not connected, or held off the bus.\n"
    "A board whose EEPROM keeps it from starting is recovered so: plug it in with the EEPROM\n"
    "disconnected (so that it starts as the bare FX2), connect the EEPROM again, then program it\n"
    "with vantrel -p.";

std::vector<uint32_t> probeAddresses(EepromRequest access) {
    const std::vector<uint32_t> sizes = sizesOf(access);
    std::vector<uint32_t> addresses;
    if (access == EepromRequest_Small) {
        for (uint32_t address = 0; address < sizes.back(); address += MAX_EP0_PACKET_SIZE) {
            addresses.push_back(address);
        }
        return addresses;
    }
    // The largest size is not probed: its boundary is past the 16-bit address.
    for (size_t i = 0; i < sizes.size(); i++) {
        const uint32_t base = i == 0 ? 0 : sizes[i - 1];
        for (uint32_t offset = 0; offset < LARGE_SAMPLE; offset += MAX_EP0_PACKET_SIZE) {
            addresses.push_back(base + offset);
        }
    }
    return addresses;
}

PartProbe readProbe(std::span<const uint8_t> eeprom_read, EepromRequest access) {
    PartProbe probe{access, {}, static_cast<uint32_t>(eeprom_read.size())};
    for (uint32_t address = 0; address + MAX_EP0_PACKET_SIZE <= eeprom_read.size();
         address += MAX_EP0_PACKET_SIZE) {
        std::ranges::copy(eeprom_read.subspan(address, MAX_EP0_PACKET_SIZE), probe.blocks[address].begin());
    }
    return probe;
}

bool PartFinding::fits(const EepromTypes& type) const {
    return std::ranges::any_of(parts, [&type](const EepromTypes* row) {
        return row->eepromAccessType == type.eepromAccessType && row->size == type.size;
    });
}

PartFinding findPart(const PartProbe& probe) {
    PartFinding finding;
    if (!probe.access) return finding;
    finding.access = *probe.access;
    std::vector<uint32_t> sizes = sizesOf(finding.access);
    if (probe.extent != 0) std::erase_if(sizes, [&probe](uint32_t size) { return size > probe.extent; });
    if (sizes.empty()) return finding;
    finding.unanswered_from = unansweredFrom(probe, sizes);
    const uint32_t limit = finding.unanswered_from != 0 ? finding.unanswered_from : sizes.back();

    // The smallest size whose mirror the contents show wins: a part that repeats every 128 bytes
    // repeats every 256 too. Sizes whose blocks are blank stay possible, as do the limit's.
    std::vector<uint32_t> possible;
    for (const uint32_t size : sizes) {
        if (size > limit) break;
        if (size == limit) {
            possible.push_back(size);
            break;
        }
        const Mirror mirror = mirrorAt(probe, size, limit);
        if (mirror == Mirror::Differs) continue;
        possible.push_back(size);
        if (mirror == Mirror::Repeats) {
            finding.repeats_every = size;
            break;
        }
    }
    finding.blank = possible.size() > 1;
    for (const uint32_t size : possible) {
        for (const EepromTypes* row : rowsOfSize(finding.access, size)) finding.parts.push_back(row);
    }
    finding.whole = true;
    for (uint32_t address = 0; address < sizes.back(); address += MAX_EP0_PACKET_SIZE) {
        finding.whole = finding.whole && probe.blocks.contains(address);
    }
    return finding;
}

std::string foundLine(const PartFinding& finding) {
    if (finding.none()) return "EEPROM found: none";
    const uint32_t smallest = finding.parts.front()->size;
    const uint32_t largest = finding.parts.back()->size;
    std::string line = "EEPROM found: " + names(finding.parts) + " (" + std::to_string(smallest);
    if (largest != smallest) line += " to " + std::to_string(largest);
    line += std::string(" bytes, ") + widthName(finding.access) + " address)";
    if (finding.blank) line += "; a blank part mirrors nothing, so its size cannot be told";
    return line;
}

void refuseDisagreeingType(const PartFinding& finding, const EepromTypes& type,
                           std::span<const uint8_t> image_to_program) {
    if (finding.none() || finding.fits(type)) return;
    if (!image_to_program.empty() && finding.repeats_every != 0 && finding.unanswered_from == 0 &&
        repeatsEvery(image_to_program, finding.repeats_every)) {
        return;
    }
    const std::string fitting = names(finding.parts);
    VantrelError error("EEPROM reads as %s, not a %s: give -t %s", description(finding).c_str(), type.name,
                       fitting.c_str());
    std::string hint;
    if (type.eepromAccessType != finding.access) {
        hint = std::string("Hint: it answers ") + widthName(finding.access) + " addresses, where a " +
               type.name + " takes " + widthName(type.eepromAccessType) + " ones";
    } else if (type.size > finding.parts.back()->size) {
        hint =
            finding.unanswered_from != 0 && type.size > finding.unanswered_from
                ? "Hint: no part answers past its first " + std::to_string(finding.unanswered_from) + " bytes"
                : "Hint: its contents repeat every " + std::to_string(finding.repeats_every) +
                      " bytes, as a smaller part's do";
    } else {
        hint = "Hint: its contents do not repeat every " + std::to_string(type.size) + " bytes, as a " +
               type.name + "'s would";
    }
    error.setAdvice(hint + NOTHING_DONE);
    throw error;
}

const EepromTypes& typeToRead(const PartFinding& finding) {
    if (!finding.blank) return *finding.parts.front();
    // The first row of the largest size.
    const uint32_t largest = finding.parts.back()->size;
    return **std::ranges::find_if(finding.parts,
                                  [largest](const EepromTypes* row) { return row->size == largest; });
}

const EepromTypes& typeToProgram(const PartFinding& finding, uint32_t image_size) {
    if (!finding.blank) return *finding.parts.front();
    const EepromTypes& smallest = *finding.parts.front();
    if (finding.whole && image_size <= smallest.size) return smallest;
    std::vector<const EepromTypes*> holding;
    for (const EepromTypes* row : finding.parts) {
        if (row->size >= image_size) holding.push_back(row);
    }
    VantrelError error("EEPROM size cannot be told: give -t %s",
                       names(holding.empty() ? finding.parts : holding).c_str());
    error.setAdvice(finding.whole
                        ? "Hint: the part reads blank and the image is larger than its smallest fit (" +
                              std::to_string(smallest.size) + " bytes); nothing was saved or written"
                        : "Hint: the part reads blank where its size would show; nothing was saved "
                          "or written");
    throw error;
}
