// Emulator speed: one CPU-bound 8051 program (crc_bench.asm) run in our core and in s51,
// alternately, after one warm-up run of each. Our core is timed around its emulation loop only;
// s51 times its own run (its "Host usage", wall time from the first step to the stop), so no
// process start is inside either timed region. Both results are checked against the CRC computed
// here. Prints medians, simulated cycles per wall second, the speed ratio on the same program,
// and whether the targets hold. A benchmark, not a test: it fails only when a result is wrong.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "mcs51/mcs51_core.h"

namespace {

constexpr std::uint16_t kHalt = 0xFFF0;
constexpr int kPasses = 200;  // PASSES in crc_bench.asm
constexpr double kTargetCyclesPerSecond = 12e6;
constexpr double kTargetRatio = 5.0;

class FlatBus final : public fx2sim::Mcs51Bus {
public:
    std::uint8_t readXdata(std::uint16_t address) override { return xdata_[address]; }
    void writeXdata(std::uint16_t address, std::uint8_t value) override { xdata_[address] = value; }
    std::uint8_t readSfr(std::uint8_t address) override { return sfr_[address]; }
    void writeSfr(std::uint8_t address, std::uint8_t value) override { sfr_[address] = value; }

private:
    std::vector<std::uint8_t> xdata_ = std::vector<std::uint8_t>(0x10000);
    std::array<std::uint8_t, 256> sfr_{};
};

std::uint16_t expectedCrc() {
    std::array<std::uint8_t, 256> data{};
    for (unsigned i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 37 + 11);
    std::uint16_t crc = 0xFFFF;
    for (int pass = 0; pass < kPasses; ++pass) {
        for (std::uint8_t byte : data) {
            crc ^= static_cast<std::uint16_t>(byte << 8);
            for (int bit = 0; bit < 8; ++bit) {
                crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
            }
        }
    }
    return crc;
}

struct CoreRun {
    double seconds;
    unsigned long long cycles;
    unsigned long long instructions;
    std::uint16_t crc;
};

CoreRun runCore(fx2sim::Mcs51Core& core) {
    core.reset();
    unsigned long long cycles = 0;
    unsigned long long instructions = 0;
    const auto start = std::chrono::steady_clock::now();
    while (core.pc() != kHalt) {
        const unsigned used = core.step();
        if (used == 0) break;
        cycles += used;
        ++instructions;
    }
    const auto end = std::chrono::steady_clock::now();
    return {std::chrono::duration<double>(end - start).count(), cycles, instructions,
            static_cast<std::uint16_t>(core.readIram(0x30) << 8 | core.readIram(0x31))};
}

struct S51Run {
    bool ok = false;
    double seconds = 0;
    unsigned long long ticks = 0;
    std::uint16_t crc = 0;
};

S51Run runS51(const std::string& script) {
    S51Run run;
    const std::string command = std::string(S51_PATH) + " -t 8052 -b < '" + script + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return run;
    std::string out;
    std::array<char, 4096> buffer{};
    for (std::size_t n; (n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0;) out.append(buffer.data(), n);
    const int status = pclose(pipe);
    bool stopped = false, counted = false, timed = false, dumped = false;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        unsigned high = 0, low = 0;
        stopped = stopped || line.find("Stop at 0x00fff0") != std::string::npos;
        counted = counted || std::sscanf(line.c_str(), "Simulated %llu ticks", &run.ticks) == 1;
        timed = timed || std::sscanf(line.c_str(), "Host usage: %lf sec", &run.seconds) == 1;
        if (std::sscanf(line.c_str(), "0x30 %2x %2x", &high, &low) == 2) {
            run.crc = static_cast<std::uint16_t>(high << 8 | low);
            dumped = true;
        }
    }
    run.ok = status == 0 && stopped && counted && timed && dumped && run.seconds > 0;
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    std::ifstream file(CRC_BENCH_BIN, std::ios::binary);
    const std::vector<std::uint8_t> code{std::istreambuf_iterator<char>(file), {}};
    if (code.size() != 0x10000) {
        std::fprintf(stderr, "mcs51_bench: cannot read %s\n", CRC_BENCH_BIN);
        return 1;
    }
    char script[] = "/tmp/mcs51_bench_XXXXXX";
    const int fd = mkstemp(script);
    if (fd < 0) {
        std::perror("mcs51_bench: mkstemp");
        return 1;
    }
    const std::string commands = std::string("file \"") + CRC_BENCH_IHX +
                                 "\"\nbreak 0xfff0\nrun\n"
                                 "dump /h iram 0x30 0x31 16\nquit\n";
    const bool written = write(fd, commands.data(), commands.size()) == static_cast<ssize_t>(commands.size());
    close(fd);
    if (!written) {
        std::fprintf(stderr, "mcs51_bench: cannot write the s51 script\n");
        unlink(script);
        return 1;
    }

    FlatBus bus;
    fx2sim::Mcs51Core core(code, bus);
    const std::uint16_t expected = expectedCrc();
    std::vector<double> core_seconds, s51_seconds;
    CoreRun core_run{};
    S51Run s51_run{};
    bool results_ok = true;
    for (int i = -1; i < runs; ++i) {  // run -1 is the warm-up
        core_run = runCore(core);
        s51_run = runS51(script);
        results_ok = results_ok && core.fault() == fx2sim::Mcs51Fault::None && core_run.crc == expected &&
                     s51_run.ok && s51_run.crc == expected;
        if (i >= 0) {
            core_seconds.push_back(core_run.seconds);
            s51_seconds.push_back(s51_run.seconds);
        }
    }
    unlink(script);
    if (!results_ok) {
        std::fprintf(stderr, "mcs51_bench: wrong result (expected CRC %04X, core %04X, s51 %04X%s)\n",
                     expected, core_run.crc, s51_run.crc, s51_run.ok ? "" : ", s51 run failed");
        return 1;
    }

    const double ours = median(core_seconds);
    const double theirs = median(s51_seconds);
    // s51 counts clock ticks of a classic 8051: 12 per machine cycle.
    const double s51_cycles = static_cast<double>(s51_run.ticks) / 12.0;
    const double ours_rate = static_cast<double>(core_run.cycles) / ours;
    const double ratio = theirs / ours;
    std::printf("program: CRC-16 over 256 bytes x %d passes, %llu instructions, CRC %04X (checked)\n",
                kPasses, core_run.instructions, expected);
    std::printf("runs: %d each, interleaved, after one warm-up run each; medians\n", runs);
    std::printf("%-8s %14s %12s %16s\n", "", "cycles/run", "seconds", "cycles/second");
    std::printf("%-8s %14llu %12.6f %16.0f  (FX2 cycles, 4 clocks)\n", "core", core_run.cycles, ours,
                ours_rate);
    std::printf("%-8s %14.0f %12.6f %16.0f  (classic 8051 cycles, 12 clocks)\n", "s51", s51_cycles, theirs,
                s51_cycles / theirs);
    std::printf("same program: core %.1fx faster than s51\n", ratio);
    std::printf("target >= %.0f M FX2 cycles/s (10x a 48 MHz FX2): %s\n", kTargetCyclesPerSecond / 1e6,
                ours_rate >= kTargetCyclesPerSecond ? "met" : "MISSED");
    std::printf("target >= %.0fx s51 on the same program: %s\n", kTargetRatio,
                ratio >= kTargetRatio ? "met" : "MISSED");
    return 0;
}
