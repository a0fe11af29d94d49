// fx2sim keeps its own table of EEPROM parts; the parts themselves must be vantrel's, or a test
// could pass on a part that vantrel never sees, and so must the page sizes that vantrel gives our
// firmware, or the simulated part would not show a page larger than its own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fx2/eeprom_types.h"
#include "i2c/eeprom_parts.h"

namespace {

struct Part {
    std::string name;
    size_t size;
    unsigned request;
    size_t page_size;
    bool operator==(const Part&) const = default;
};

void PrintTo(const Part& p, std::ostream* os) {
    *os << p.name << " " << p.size << " bytes, request " << std::hex << p.request << std::dec << ", "
        << p.page_size << "-byte pages";
}

TEST(PartTables, SimulatorAndVantrelKnowTheSamePartsWithTheSameSizesRequestsAndPages) {
    std::vector<Part> vantrel;
    for (const EepromTypes& type : eepromTypes) {
        vantrel.push_back(
            {type.name, type.size, static_cast<unsigned>(type.eepromAccessType), type.page_size});
    }
    std::vector<Part> simulator;
    for (const fx2sim::EepromPart& part : fx2sim::eepromParts()) {
        simulator.push_back({std::string(part.name), part.size, part.request, part.page_size});
    }
    EXPECT_EQ(simulator, vantrel);
    EXPECT_EQ(fx2sim::SMALL_PART_REQUEST, EepromRequest_Small);
    EXPECT_EQ(fx2sim::LARGE_PART_REQUEST, EepromRequest_Large);
}

}  // namespace
