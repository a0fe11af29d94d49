#pragma once
// An 8051 core as the FX2 runs it: all defined opcodes with exact flags, four register banks,
// 256 bytes of internal RAM, bit addressing, two interrupt priority levels, the FX2's second
// data pointer, MPAGE, EXIF/EIE/EIP with INT2 (USB) and INT3 (I2C), the INT2 autovector, and the
// FX2's instruction timing. It knows nothing of USB: everything outside the core is the bus.
//
// Left out: timers 0/1/2, the serial ports and the external interrupt pins. Their SFRs go to the
// bus like any other, and their interrupt sources (INT0, TF0, INT1, TF1, serial, TF2, INT4-INT6,
// RESUME) never fire. Only INT2 (EXIF.4 / EIE.0 / EIP.0, vector 0x43) and INT3 (EXIF.5 / EIE.1 /
// EIP.1, vector 0x4B) are polled, INT2 first when both are due at the same level, as in the FX2's
// natural priority order.
//
// Timing: machine cycles of the FX2's core (4 clocks each), per its instruction-set table; MOVX
// takes 2 cycles plus the stretch in CKCON bits 2..0 (reset value 1, so 3 cycles). CKCON is kept by
// the core since only the core uses its stretch bits. Entering an interrupt costs 4 cycles (the
// LCALL to the vector).
//
// Opcode 0xA5 is undefined. The chip runs it as a NOP, but firmware that reaches it has run off
// into data, so the core stops with Mcs51Fault::UndefinedOpcode instead: a clear message beats
// executing garbage.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "mcs51/mcs51_bus.h"

namespace fx2sim {

enum class Mcs51Fault { None, UndefinedOpcode, PcOutsideCode };

// Everything in the core that decides what it does next; two equal states with the same bus
// behind them run the same way.
struct Mcs51State {
    std::array<std::uint8_t, 256> iram;
    std::array<std::uint8_t, 128> sfr;
    std::uint16_t pc;
    std::uint8_t in_service;
    bool hold_interrupts;

    bool operator==(const Mcs51State&) const = default;
};

class Mcs51Core {
public:
    // SFR addresses the core keeps itself; every other SFR address goes to the bus.
    static constexpr std::uint8_t kSp = 0x81, kDpl = 0x82, kDph = 0x83, kDpl1 = 0x84, kDph1 = 0x85,
                                  kDps = 0x86, kPcon = 0x87, kCkcon = 0x8E, kExif = 0x91, kMpage = 0x92,
                                  kIe = 0xA8, kIp = 0xB8, kPsw = 0xD0, kAcc = 0xE0, kEie = 0xE8, kB = 0xF0,
                                  kEip = 0xF8;
    static constexpr std::uint8_t kExifUsbInt = 0x10, kExifI2cInt = 0x20;
    static constexpr std::uint16_t kInt2Vector = 0x43, kInt3Vector = 0x4B;

    // `code` is the chip's code memory (on the FX2 its RAM, which MOVX writes may change through
    // the bus): it is read at every fetch, never cached. A fetch of an instruction that does not
    // lie wholly inside `code` faults; MOVC outside `code` reads 0xFF (nothing answers there).
    Mcs51Core(std::span<const std::uint8_t> code, Mcs51Bus& bus);

    // Register reset values of the FX2; internal RAM keeps its contents, as on the chip. Clears a
    // fault and the interrupt levels in service.
    void reset();

    // Enters a due, enabled interrupt (counted as its LCALL), else runs one instruction, or idles
    // one cycle while PCON.IDLE is set and no interrupt is due. Returns the machine cycles used;
    // a faulted core does nothing and returns 0.
    unsigned step();

    Mcs51Fault fault() const { return fault_; }
    // The address of the instruction that faulted.
    std::uint16_t faultAddress() const { return faultAddress_; }
    // PCON.IDLE: the core waits for an interrupt.
    bool idle() const { return (sfr(kPcon) & 0x01) != 0; }

    std::uint16_t pc() const { return pc_; }
    void setPc(std::uint16_t pc) { pc_ = pc; }
    std::uint8_t acc() const { return sfr(kAcc); }
    std::uint8_t psw() const;
    std::uint8_t sp() const { return sfr(kSp); }
    // The data pointer that DPS selects.
    std::uint16_t dptr() const;

    Mcs51State state() const { return {iram_, sfr_, pc_, inService_, holdInterrupts_}; }

    std::uint8_t readIram(std::uint8_t address) const { return iram_[address]; }
    void writeIram(std::uint8_t address, std::uint8_t value) { iram_[address] = value; }
    // SFRs as the program sees them: the core's own, else the bus.
    std::uint8_t readSfr(std::uint8_t address);
    void writeSfr(std::uint8_t address, std::uint8_t value);

    // The FX2's INT2 autovector (INTSETUP.AV2EN): while set, the instruction fetched at the INT2
    // vector 0x43 sees `low_byte` (INT2IVEC) in place of its code byte at 0x45, the low address
    // byte of the LJMP placed there. MOVC reads of 0x45 are not affected.
    void setInt2Autovector(std::optional<std::uint8_t> low_byte) { autovector_ = low_byte; }

    // Bytes of the instruction with this opcode (1 for the undefined 0xA5).
    static unsigned instructionLength(std::uint8_t opcode);
    // Machine cycles of the instruction with this opcode, MOVX without stretch (0 for 0xA5).
    static unsigned instructionCycles(std::uint8_t opcode);

private:
    std::uint8_t& sfr(std::uint8_t address) { return sfr_[address - 0x80u]; }
    std::uint8_t sfr(std::uint8_t address) const { return sfr_[address - 0x80u]; }
    std::uint8_t& reg(unsigned n) { return iram_[(sfr(kPsw) & 0x18u) + n]; }
    bool carry() const { return (sfr(kPsw) & 0x80u) != 0; }
    void setCarry(bool c);
    std::uint8_t& activeDpl() { return sfr(static_cast<std::uint8_t>(kDpl + 2 * (sfr(kDps) & 1))); }
    std::uint8_t& activeDph() { return sfr(static_cast<std::uint8_t>(kDph + 2 * (sfr(kDps) & 1))); }
    void setDptr(std::uint16_t value);

    std::uint8_t readDirect(std::uint8_t address);
    void writeDirect(std::uint8_t address, std::uint8_t value);
    bool readBit(std::uint8_t bit);
    void writeBit(std::uint8_t bit, bool value);
    void push(std::uint8_t value);
    std::uint8_t pop();
    void pushPc();
    std::uint16_t popPc();

    void add(std::uint8_t value, bool carry_in);
    void subb(std::uint8_t value);
    void daa();
    std::uint16_t movxAddressRi(unsigned i) {
        return static_cast<std::uint16_t>((sfr(kMpage) << 8) | reg(i));
    }
    unsigned movxCycles() const { return 2u + (sfr(kCkcon) & 7u); }
    std::uint8_t readCode(std::uint16_t address) const {
        return address < code_.size() ? code_[address] : std::uint8_t{0xFF};
    }

    // The interrupt to enter now, if any: its vector and level (0 low, 1 high).
    bool interruptDue(std::uint16_t& vector, unsigned& level) const;
    unsigned enterInterrupt(std::uint16_t vector, unsigned level);
    unsigned execute(const std::uint8_t* bytes);
    unsigned stop(Mcs51Fault fault);

    std::span<const std::uint8_t> code_;
    Mcs51Bus& bus_;
    std::array<std::uint8_t, 256> iram_{};
    std::array<std::uint8_t, 128> sfr_{};
    std::uint16_t pc_ = 0;
    // Bit 0: a low-level interrupt is in service; bit 1: a high-level one.
    std::uint8_t inService_ = 0;
    // Set by RETI and writes to the interrupt registers: one more instruction runs first.
    bool holdInterrupts_ = false;
    std::optional<std::uint8_t> autovector_;
    Mcs51Fault fault_ = Mcs51Fault::None;
    std::uint16_t faultAddress_ = 0;
};

}  // namespace fx2sim
