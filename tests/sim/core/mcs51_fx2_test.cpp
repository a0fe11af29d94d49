// The FX2's own parts of the 8051 core, which no classic 8051 simulator knows: reset values,
// instruction timing, the second data pointer, MPAGE, EXIF/EIE/EIP interrupts with two priority
// levels, the INT2 autovector, idle mode, and how the core stops on bad code.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "mcs51/mcs51_core.h"
#include "recording_bus.h"

namespace fx2sim {
namespace {

// A core over 16 KiB of code (the FX2's RAM), with code placed at chosen addresses.
struct Machine {
    explicit Machine(std::size_t code_size = 0x4000) : code(code_size, 0), core(code, bus) {}
    Machine(const Machine&) = delete;
    Machine& operator=(const Machine&) = delete;

    void place(std::uint16_t address, std::initializer_list<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), code.begin() + address);
    }
    // Runs until PC reaches `address`; fails the test if it takes too long or faults.
    void runTo(std::uint16_t address) {
        for (int i = 0; i < 1000 && core.pc() != address; ++i) {
            ASSERT_NE(core.step(), 0u) << "faulted at " << core.faultAddress();
        }
        ASSERT_EQ(core.pc(), address);
    }
    std::uint16_t stackedReturn() const {
        return static_cast<std::uint16_t>(core.readIram(core.sp()) << 8 |
                                          core.readIram(static_cast<std::uint8_t>(core.sp() - 1)));
    }

    std::vector<std::uint8_t> code;
    test::RecordingBus bus;
    Mcs51Core core;
};

TEST(Mcs51Fx2, ResetSetsFx2RegisterValuesAndKeepsInternalRam) {
    Machine m;
    m.place(0, {0x75, 0x81, 0x40, 0x75, 0xE8, 0xFF, 0x75, 0x30, 0x99});  // MOV SP/EIE/30h,#
    m.runTo(9);
    m.core.reset();
    EXPECT_EQ(m.core.pc(), 0);
    const std::pair<std::uint8_t, std::uint8_t> expected[] = {
        {0x81, 0x07}, {0x82, 0x00}, {0x83, 0x00}, {0x84, 0x00}, {0x85, 0x00}, {0x86, 0x00},
        {0x87, 0x30}, {0x8E, 0x01}, {0x91, 0x08}, {0x92, 0x00}, {0xA8, 0x00}, {0xB8, 0x80},
        {0xD0, 0x00}, {0xE0, 0x00}, {0xE8, 0xE0}, {0xF0, 0x00}, {0xF8, 0xE0}};
    for (auto [address, value] : expected) {
        EXPECT_EQ(m.core.readSfr(address), value) << "SFR " << int(address);
    }
    EXPECT_EQ(m.core.readIram(0x30), 0x99);
    EXPECT_TRUE(m.bus.log.empty()) << "core-owned SFRs must not reach the bus";
}

struct TimingCase {
    const char* name;
    std::initializer_list<std::uint8_t> prologue;  // run first, not timed
    std::initializer_list<std::uint8_t> instruction;
    unsigned cycles;
};

TEST(Mcs51Fx2, InstructionsTakeTheFx2MachineCycles) {
    const TimingCase cases[] = {
        {"NOP", {}, {0x00}, 1},
        {"MOV A,Rn", {}, {0xE8}, 1},
        {"MOV A,direct", {}, {0xE5, 0x30}, 2},
        {"MOV direct,direct", {}, {0x85, 0x30, 0x31}, 3},
        {"ANL direct,#", {}, {0x53, 0x30, 0x0F}, 3},
        {"INC DPTR", {}, {0xA3}, 3},
        {"MUL AB", {}, {0xA4}, 5},
        {"DIV AB", {0x75, 0xF0, 0x03}, {0x84}, 5},
        {"MOVC A,@A+DPTR", {}, {0x93}, 3},
        {"LCALL", {}, {0x12, 0x01, 0x00}, 4},
        {"ACALL", {}, {0x31, 0x00}, 3},
        {"LJMP", {}, {0x02, 0x01, 0x00}, 4},
        {"SJMP", {}, {0x80, 0x10}, 3},
        {"JZ taken", {}, {0x60, 0x10}, 3},
        {"JNZ not taken", {}, {0x70, 0x10}, 3},
        {"JB", {}, {0x20, 0x00, 0x10}, 4},
        {"CJNE A,#", {}, {0xB4, 0x05, 0x10}, 4},
        {"DJNZ Rn", {}, {0xD8, 0x10}, 3},
        {"DJNZ direct", {}, {0xD5, 0x30, 0x10}, 4},
        {"RET", {0x75, 0x81, 0x09}, {0x22}, 4},
        {"MOVX A,@DPTR at CKCON reset (stretch 1)", {}, {0xE0}, 3},
        {"MOVX @R0,A with stretch 0", {0x75, 0x8E, 0x00}, {0xF2}, 2},
        {"MOVX @DPTR,A with stretch 7", {0x75, 0x8E, 0x07}, {0xF0}, 9},
    };
    for (const auto& c : cases) {
        Machine m;
        std::vector<std::uint8_t> program(c.prologue);
        program.insert(program.end(), c.instruction.begin(), c.instruction.end());
        std::copy(program.begin(), program.end(), m.code.begin());
        if (c.prologue.size() != 0) {
            m.runTo(static_cast<std::uint16_t>(c.prologue.size()));
        }
        EXPECT_EQ(m.core.step(), c.cycles) << c.name;
        EXPECT_EQ(Mcs51Core::instructionLength(*c.instruction.begin()), c.instruction.size()) << c.name;
    }
}

TEST(Mcs51Fx2, DpsSelectsTheSecondDataPointer) {
    Machine m;
    m.place(0, {
                   0x90, 0x11, 0x22,  // MOV DPTR,#1122h (DPTR0)
                   0x75, 0x86, 0x01,  // MOV DPS,#1
                   0x90, 0x33, 0x44,  // MOV DPTR,#3344h (DPTR1)
                   0x74, 0x5A,        // MOV A,#5Ah
                   0xF0,              // MOVX @DPTR,A
                   0xA3,              // INC DPTR
                   0x05, 0x86,        // INC DPS -> 2: bit 0 clear selects DPTR0 again
                   0xF0,              // MOVX @DPTR,A
               });
    m.runTo(13);
    EXPECT_EQ(m.core.dptr(), 0x3345);
    m.runTo(16);
    EXPECT_EQ(m.core.dptr(), 0x1122);
    EXPECT_EQ(m.core.readSfr(0x82), 0x22);
    EXPECT_EQ(m.core.readSfr(0x83), 0x11);
    EXPECT_EQ(m.core.readSfr(0x84), 0x45);
    EXPECT_EQ(m.core.readSfr(0x85), 0x33);
    EXPECT_EQ(m.bus.xdata[0x3344], 0x5A);
    EXPECT_EQ(m.bus.xdata[0x1122], 0x5A);
    EXPECT_EQ(m.bus.xdata[0x3345], 0x00);
}

TEST(Mcs51Fx2, MpageIsTheHighAddressByteOfMovxAtRi) {
    Machine m;
    m.bus.xdata[0xE641] = 0x77;
    m.place(0, {
                   0x75, 0x92, 0xE6,  // MOV MPAGE,#0E6h
                   0x78, 0x40,        // MOV R0,#40h
                   0x79, 0x41,        // MOV R1,#41h
                   0x74, 0x3C,        // MOV A,#3Ch
                   0xF2,              // MOVX @R0,A
                   0xE3,              // MOVX A,@R1
               });
    m.runTo(11);
    EXPECT_EQ(m.bus.xdata[0xE640], 0x3C);
    EXPECT_EQ(m.core.acc(), 0x77);
    EXPECT_EQ(m.bus.sfr[0xA0], 0x00) << "P2 plays no part in MOVX @Ri on the FX2";
}

TEST(Mcs51Fx2, UpperInternalRamIsReachedOnlyIndirectly) {
    Machine m;
    m.place(0, {
                   0x75, 0x90, 0x55,  // MOV 90h,#55h: the SFR (IOB/P1), on the bus
                   0x78, 0x90,        // MOV R0,#90h
                   0x76, 0x66,        // MOV @R0,#66h: internal RAM
                   0xC0, 0x90,        // PUSH 90h: the SFR's value onto the stack
               });
    m.runTo(9);
    EXPECT_EQ(m.bus.sfr[0x90], 0x55);
    EXPECT_EQ(m.core.readIram(0x90), 0x66);
    EXPECT_EQ(m.core.readIram(0x08), 0x55);
}

// The instruction set's order for PUSH: SP is incremented, then the operand is copied to the new
// top of the stack. PUSH SP therefore stores the incremented SP.
TEST(Mcs51Fx2, PushSpStoresTheIncrementedStackPointer) {
    Machine m;
    m.place(0, {
                   0x75, 0x81, 0x40,  // MOV SP,#40h
                   0xC0, 0x81,        // PUSH SP
                   0xC0, 0x81,        // PUSH SP
               });
    m.runTo(7);
    EXPECT_EQ(m.core.sp(), 0x42);
    EXPECT_EQ(m.core.readIram(0x41), 0x41);
    EXPECT_EQ(m.core.readIram(0x42), 0x42);
}

TEST(Mcs51Fx2, SfrBitWritesReadModifyWriteTheWholeRegister) {
    Machine m;
    m.bus.sfr[0x90] = 0xA0;
    m.place(0, {
                   0xD2, 0x93,  // SETB 93h (P1.3): bus
                   0xD2, 0xAF,  // SETB EA: core
                   0xB2, 0xE0,  // CPL ACC.0: core, parity follows
               });
    m.runTo(6);
    EXPECT_EQ(m.bus.sfr[0x90], 0xA8);
    EXPECT_EQ((std::vector<std::string>{"r144", "w144=168"}), m.bus.log);
    EXPECT_EQ(m.core.readSfr(0xA8), 0x80);
    EXPECT_EQ(m.core.acc(), 0x01);
    EXPECT_EQ(m.core.psw() & 1, 1);
}

TEST(Mcs51Fx2, ParityAlwaysShowsAccAndCannotBeWritten) {
    Machine m;
    m.place(0, {
                   0x75, 0xE0, 0x07,  // MOV ACC,#07h (direct write)
                   0x75, 0xD0, 0x00,  // MOV PSW,#0
                   0x75, 0xD0, 0x01,  // MOV PSW,#1 with ACC of even parity below
                   0xE4,              // CLR A
               });
    m.runTo(6);
    EXPECT_EQ(m.core.psw(), 0x01);
    m.runTo(10);
    EXPECT_EQ(m.core.psw(), 0x00);
}

// Main loop at 0x0100 that enables INT2 and INT3 (priorities from EIP) and spins; each ISR bumps
// a counter in internal RAM (30h for INT2, 31h for INT3) and returns.
void loadInterruptProgram(Machine& m, std::uint8_t eip) {
    m.place(0x0000, {0x02, 0x01, 0x00});        // LJMP 0100h
    m.place(0x0043, {0x02, 0x02, 0x00});        // INT2: LJMP 0200h
    m.place(0x004B, {0x02, 0x03, 0x00});        // INT3: LJMP 0300h
    m.place(0x0100, {0x75, 0xF8, eip,           // MOV EIP,#eip
                     0x75, 0xE8, 0xE3,          // MOV EIE,#0E3h (EUSB, EI2C)
                     0xD2, 0xAF,                // SETB EA
                     0x00,                      // 0108: NOP
                     0x80, 0xFD});              // 0109: SJMP 0108h
    m.place(0x0200, {0x05, 0x30, 0x00, 0x32});  // INC 30h; NOP; RETI
    m.place(0x0300, {0x05, 0x31, 0x00, 0x32});  // INC 31h; NOP; RETI
}

TEST(Mcs51Fx2, Int2IsEnteredWhenEnabledAndItsFlagIsLeftToTheFirmware) {
    Machine m;
    loadInterruptProgram(m, 0xE0);
    m.runTo(0x0109);              // past SETB EA and the one instruction it lets through
    m.core.writeSfr(0x91, 0x08);  // nothing requested: the loop runs on
    for (int i = 0; i < 10; ++i) m.core.step();
    EXPECT_EQ(m.core.readIram(0x30), 0);

    m.core.writeSfr(0xA8, 0x00);  // EA off: the request waits
    m.core.writeSfr(0x91, 0x18);
    for (int i = 0; i < 10; ++i) m.core.step();
    EXPECT_EQ(m.core.readIram(0x30), 0);

    m.core.writeSfr(0xA8, 0x80);
    m.core.step();  // a write to IE lets one more instruction run first
    const std::uint16_t interrupted = m.core.pc();
    EXPECT_EQ(m.core.step(), 4u);
    EXPECT_EQ(m.core.pc(), 0x0043);
    EXPECT_EQ(m.stackedReturn(), interrupted);
    EXPECT_NE(m.core.readSfr(0x91) & 0x10, 0) << "vectoring does not clear EXIF.USBINT";

    // The flag is still set, so after RETI one main-loop instruction runs and INT2 comes again.
    m.runTo(0x0203);
    m.core.step();  // RETI
    EXPECT_EQ(m.core.pc(), interrupted);
    m.core.step();
    EXPECT_NE(m.core.pc(), interrupted);
    EXPECT_EQ(m.core.step(), 4u);
    EXPECT_EQ(m.core.pc(), 0x0043);
}

TEST(Mcs51Fx2, PriorityLevelsDecideWhoInterruptsWhom) {
    {  // Both due at one level: INT2 goes first, INT3 waits for its RETI.
        Machine m;
        loadInterruptProgram(m, 0xE0);
        m.runTo(0x0109);  // past SETB EA and the one instruction it lets through
        m.core.writeSfr(0x91, 0x38);
        m.core.step();
        EXPECT_EQ(m.core.pc(), 0x0043);
        m.core.writeSfr(0x91, 0x28);  // the firmware's clearing of USBINT, done from outside
        m.runTo(0x0203);
        EXPECT_EQ(m.core.readIram(0x31), 0) << "a low ISR is not interrupted at its own level";
        m.core.step();  // RETI
        m.core.step();  // one main-loop instruction
        m.core.step();
        EXPECT_EQ(m.core.pc(), 0x004B);
    }
    {  // INT3 at high priority interrupts the low INT2 ISR; INT2 never interrupts INT3's.
        Machine m;
        loadInterruptProgram(m, 0xE2);
        m.runTo(0x0109);  // past SETB EA and the one instruction it lets through
        m.core.writeSfr(0x91, 0x18);
        m.core.step();
        m.runTo(0x0202);
        m.core.writeSfr(0x91, 0x38);
        m.core.step();
        EXPECT_EQ(m.core.pc(), 0x004B);
        m.runTo(0x0303);
        m.core.writeSfr(0x91, 0x18);  // INT3 served: only INT2 stays requested
        m.core.step();                // RETI back into the INT2 ISR at its level
        EXPECT_EQ(m.core.pc(), 0x0202);
        m.core.step();  // the INT2 ISR's NOP: still no new INT2 inside its own level
        EXPECT_EQ(m.core.pc(), 0x0203);
        EXPECT_EQ(m.core.readIram(0x31), 1);
    }
}

TEST(Mcs51Fx2, AutovectorReplacesTheLowAddressByteAtTheInt2Vector) {
    Machine m;
    loadInterruptProgram(m, 0xE0);
    m.place(0x0043, {0x02, 0x04, 0x00});  // LJMP 0400h, page 04 of the jump table
    m.runTo(0x0109);                      // past SETB EA and the one instruction it lets through
    m.core.setInt2Autovector(0x2C);
    m.core.writeSfr(0x91, 0x18);
    m.core.step();
    ASSERT_EQ(m.core.pc(), 0x0043);
    m.core.step();
    EXPECT_EQ(m.core.pc(), 0x042C);

    m.core.setInt2Autovector(std::nullopt);
    m.core.setPc(0x0043);
    m.core.step();
    EXPECT_EQ(m.core.pc(), 0x0400);
}

TEST(Mcs51Fx2, IdleWaitsForAnInterrupt) {
    Machine m;
    loadInterruptProgram(m, 0xE0);
    m.place(0x0108, {0x43, 0x87, 0x01});  // ORL PCON,#1
    m.runTo(0x010B);
    EXPECT_TRUE(m.core.idle());
    EXPECT_EQ(m.core.step(), 1u);
    EXPECT_EQ(m.core.pc(), 0x010B);
    m.core.writeSfr(0x91, 0x18);
    m.core.step();
    EXPECT_EQ(m.core.pc(), 0x0043);
    EXPECT_FALSE(m.core.idle());
    EXPECT_EQ(m.stackedReturn(), 0x010B);
}

struct FaultCase {
    const char* name;
    std::size_t code_size;
    std::initializer_list<std::uint8_t> program;
    Mcs51Fault fault;
    std::uint16_t address;
};

TEST(Mcs51Fx2, BadCodeStopsTheCoreUntilReset) {
    const FaultCase cases[] = {
        {"undefined opcode A5", 0x4000, {0x00, 0xA5}, Mcs51Fault::UndefinedOpcode, 1},
        {"jump past the end of code", 0x4000, {0x02, 0x40, 0x00}, Mcs51Fault::PcOutsideCode, 0x4000},
        {"instruction cut off by the end", 4, {0x00, 0x00, 0x02, 0x00}, Mcs51Fault::PcOutsideCode, 2},
        {"running off the end", 2, {0x00, 0x00}, Mcs51Fault::PcOutsideCode, 2},
    };
    for (const auto& c : cases) {
        Machine m(c.code_size);
        std::copy(c.program.begin(), c.program.end(), m.code.begin());
        for (int i = 0; i < 5 && m.core.fault() == Mcs51Fault::None; ++i) m.core.step();
        EXPECT_EQ(m.core.fault(), c.fault) << c.name;
        EXPECT_EQ(m.core.faultAddress(), c.address) << c.name;
        EXPECT_EQ(m.core.step(), 0u) << c.name;
        EXPECT_EQ(m.core.pc(), c.address) << c.name;
        m.core.reset();
        EXPECT_EQ(m.core.fault(), Mcs51Fault::None) << c.name;
        EXPECT_NE(m.core.step(), 0u) << c.name;
    }
}

}  // namespace
}  // namespace fx2sim
