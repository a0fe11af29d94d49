// Our 8051 core against an independent simulator: each program of programs/ runs in the core and
// in s51 up to the common halt address, and internal RAM, SFRs and external RAM must agree byte
// for byte. The programs together execute every defined opcode, which is checked here too.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "mcs51/mcs51_core.h"
#include "process.h"
#include "recording_bus.h"

namespace fx2sim {
namespace {

constexpr std::uint16_t kHalt = 0xFFF0;  // HALT in programs/common.inc

std::vector<std::string> programNames() {
    std::vector<std::string> names;
    std::istringstream list(MCS51_S51_PROGRAMS);
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    return names;
}

std::string programPath(const std::string& name, const char* extension) {
    return std::string(MCS51_S51_PROGRAM_DIR) + "/" + name + extension;
}

struct Snapshot {
    std::vector<std::uint8_t> iram = std::vector<std::uint8_t>(256);
    std::vector<std::uint8_t> sfr = std::vector<std::uint8_t>(128);  // 0x80-0xFF
    std::vector<std::uint8_t> xram = std::vector<std::uint8_t>(0x10000);
};

struct CoreRun {
    Snapshot snapshot;
    std::set<std::uint8_t> opcodes;
    bool halted = false;
};

CoreRun runInCore(const std::string& name) {
    std::ifstream file(programPath(name, ".bin"), std::ios::binary);
    const std::vector<std::uint8_t> code{std::istreambuf_iterator<char>(file), {}};
    test::RecordingBus bus;
    for (std::uint8_t port : {0x80, 0x90, 0xA0, 0xB0}) bus.sfr[port] = 0xFF;  // port latches' reset value
    Mcs51Core core(code, bus);
    CoreRun run;
    for (long i = 0; i < 50'000'000 && core.pc() != kHalt; ++i) {
        if (core.pc() < code.size()) run.opcodes.insert(code[core.pc()]);
        if (core.step() == 0) break;
    }
    run.halted = core.pc() == kHalt && core.fault() == Mcs51Fault::None;
    for (unsigned a = 0; a < 256; ++a) run.snapshot.iram[a] = core.readIram(static_cast<std::uint8_t>(a));
    for (unsigned a = 0x80; a < 0x100; ++a) {
        run.snapshot.sfr[a - 0x80] = core.readSfr(static_cast<std::uint8_t>(a));
    }
    run.snapshot.xram = bus.xdata;
    return run;
}

// s51's "dump /h" lines: "0xADDR b0 b1 ... b15 ascii". Returns the bytes of every such line, in
// order, with the line's address.
std::vector<std::pair<unsigned, std::vector<std::uint8_t>>> dumpLines(const std::string& out) {
    std::vector<std::pair<unsigned, std::vector<std::uint8_t>>> lines;
    std::istringstream text(out);
    for (std::string line; std::getline(text, line);) {
        unsigned address = 0;
        int used = 0;
        if (std::sscanf(line.c_str(), "0x%x%n", &address, &used) != 1) continue;
        std::vector<std::uint8_t> bytes;
        for (const char* p = line.c_str() + used; bytes.size() < 16; p += 3) {
            if (p[0] != ' ' || !std::isxdigit(static_cast<unsigned char>(p[1])) ||
                !std::isxdigit(static_cast<unsigned char>(p[2])) || (p[3] != ' ' && p[3] != '\0')) {
                break;
            }
            bytes.push_back(static_cast<std::uint8_t>(std::stoi(std::string(p + 1, 2), nullptr, 16)));
        }
        if (bytes.size() == 16) lines.emplace_back(address, bytes);
    }
    return lines;
}

// Runs the program in s51 to the halt address; empty snapshot contents and a failure on error.
Snapshot runInS51(const std::string& name, bool& stopped) {
    const std::string script =
        "fill iram 0 0xff 0\n"
        "fill xram 0 0xffff 0\n"
        "file \"" +
        programPath(name, ".ihx") +
        "\"\n"
        "break 0xfff0\n"
        "run\n"
        "dump /h iram 0 0xff 16\n"
        "dump /h sfr 0x80 0xff 16\n"
        "dump /h xram 0 0xffff 16\n"
        "quit\n";
    test_support::ProcessOptions options;
    options.stdin_data = script;
    const auto result =
        test_support::runProcess({TIMEOUT_PATH, "300", S51_PATH, "-t", "8052", "-b"}, options);
    stopped = result.exit_status == 0 && result.out.find("Stop at 0x00fff0") != std::string::npos;
    Snapshot snapshot;
    const auto lines = dumpLines(result.out);
    if (lines.size() != 16 + 8 + 4096) {
        stopped = false;
        return snapshot;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto& [address, bytes] = lines[i];
        auto& memory = i < 16 ? snapshot.iram : i < 24 ? snapshot.sfr : snapshot.xram;
        const unsigned offset = i >= 16 && i < 24 ? address - 0x80 : address;
        std::copy(bytes.begin(), bytes.end(), memory.begin() + offset);
    }
    return snapshot;
}

// SFRs whose reset values the FX2 sets apart from a classic 8052 (PCON, CKCON, EXIF, IP, EIE,
// EIP): programs leave them alone, and their FX2 values are tested on their own.
bool comparedSfr(unsigned address) {
    for (unsigned fx2 : {0x87u, 0x8Eu, 0x91u, 0xB8u, 0xE8u, 0xF8u}) {
        if (address == fx2) return false;
    }
    return true;
}

void expectSame(const char* what, const std::vector<std::uint8_t>& ours, const std::vector<std::uint8_t>& s51,
                unsigned base, bool (*compared)(unsigned) = nullptr) {
    int shown = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const unsigned address = base + static_cast<unsigned>(i);
        if ((compared == nullptr || compared(address)) && ours[i] != s51[i] && shown++ < 10) {
            ADD_FAILURE() << what << " 0x" << std::hex << address << ": core 0x" << int(ours[i]) << ", s51 0x"
                          << int(s51[i]);
        }
    }
}

class AgainstS51 : public testing::TestWithParam<std::string> {};

TEST_P(AgainstS51, MemoryAndRegistersAgree) {
    const CoreRun ours = runInCore(GetParam());
    ASSERT_TRUE(ours.halted) << "our core did not reach the halt address";
    bool stopped = false;
    const Snapshot theirs = runInS51(GetParam(), stopped);
    ASSERT_TRUE(stopped) << "s51 did not stop at the halt address or its dump was incomplete";
    expectSame("internal RAM", ours.snapshot.iram, theirs.iram, 0);
    expectSame("SFR", ours.snapshot.sfr, theirs.sfr, 0x80, comparedSfr);
    expectSame("external RAM", ours.snapshot.xram, theirs.xram, 0);
}

INSTANTIATE_TEST_SUITE_P(Programs, AgainstS51, testing::ValuesIn(programNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

TEST(S51Programs, TogetherExecuteEveryDefinedOpcode) {
    std::set<std::uint8_t> executed;
    for (const auto& name : programNames()) {
        const auto run = runInCore(name);
        executed.insert(run.opcodes.begin(), run.opcodes.end());
    }
    for (unsigned op = 0; op < 256; ++op) {
        if (op != 0xA5) {
            EXPECT_TRUE(executed.count(static_cast<std::uint8_t>(op))) << "opcode 0x" << std::hex << op;
        }
    }
}

}  // namespace
}  // namespace fx2sim
