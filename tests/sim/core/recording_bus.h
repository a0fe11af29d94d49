#pragma once
// A bus for driving the 8051 core alone: 64 KiB of external data and plain storage for every SFR
// the core forwards, with a log of the SFR accesses so tests can see what reached the bus.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "mcs51/mcs51_bus.h"

namespace fx2sim::test {

class RecordingBus final : public Mcs51Bus {
public:
    std::uint8_t readXdata(std::uint16_t address) override { return xdata[address]; }
    void writeXdata(std::uint16_t address, std::uint8_t value) override { xdata[address] = value; }
    std::uint8_t readSfr(std::uint8_t address) override {
        log.push_back("r" + std::to_string(address));
        return sfr[address];
    }
    void writeSfr(std::uint8_t address, std::uint8_t value) override {
        log.push_back("w" + std::to_string(address) + "=" + std::to_string(value));
        sfr[address] = value;
    }

    std::vector<std::uint8_t> xdata = std::vector<std::uint8_t>(0x10000, 0);
    std::array<std::uint8_t, 256> sfr{};
    std::vector<std::string> log;
};

}  // namespace fx2sim::test
