// The 8051 core's registers, memory access paths and interrupts; the instructions themselves are
// in mcs51_execute.cpp.
#include "mcs51/mcs51_core.h"

#include "mcs51/mcs51_opcode_table.h"

namespace fx2sim {
namespace {

// Which SFR addresses (0x80-0xFF) the core keeps itself.
constexpr std::array<bool, 128> kCoreOwned = [] {
    std::array<bool, 128> owned{};
    for (std::uint8_t a :
         {Mcs51Core::kSp, Mcs51Core::kDpl, Mcs51Core::kDph, Mcs51Core::kDpl1, Mcs51Core::kDph1,
          Mcs51Core::kDps, Mcs51Core::kPcon, Mcs51Core::kCkcon, Mcs51Core::kExif, Mcs51Core::kMpage,
          Mcs51Core::kIe, Mcs51Core::kIp, Mcs51Core::kPsw, Mcs51Core::kAcc, Mcs51Core::kEie, Mcs51Core::kB,
          Mcs51Core::kEip}) {
        owned[a - 0x80u] = true;
    }
    return owned;
}();

bool oddParity(std::uint8_t value) {
    value ^= static_cast<std::uint8_t>(value >> 4);
    value ^= static_cast<std::uint8_t>(value >> 2);
    value ^= static_cast<std::uint8_t>(value >> 1);
    return (value & 1u) != 0;
}

}  // namespace

Mcs51Core::Mcs51Core(std::span<const std::uint8_t> code, Mcs51Bus& bus) : code_(code), bus_(bus) {
    reset();
}

void Mcs51Core::reset() {
    sfr_.fill(0);
    sfr(kSp) = 0x07;
    // Reserved bits that read as 1 after reset on the FX2.
    sfr(kPcon) = 0x30;
    sfr(kCkcon) = 0x01;
    sfr(kExif) = 0x08;
    sfr(kIp) = 0x80;
    sfr(kEie) = 0xE0;
    sfr(kEip) = 0xE0;
    pc_ = 0;
    inService_ = 0;
    holdInterrupts_ = false;
    fault_ = Mcs51Fault::None;
    faultAddress_ = 0;
}

unsigned Mcs51Core::instructionLength(std::uint8_t opcode) {
    return mcs51::kOpcodes[opcode].length;
}

unsigned Mcs51Core::instructionCycles(std::uint8_t opcode) {
    return mcs51::kOpcodes[opcode].cycles;
}

std::uint8_t Mcs51Core::psw() const {
    // P is not stored: it always shows the parity of ACC.
    return static_cast<std::uint8_t>((sfr(kPsw) & 0xFEu) | (oddParity(sfr(kAcc)) ? 1u : 0u));
}

std::uint16_t Mcs51Core::dptr() const {
    const unsigned select = 2u * (sfr(kDps) & 1u);
    return static_cast<std::uint16_t>((sfr(static_cast<std::uint8_t>(kDph + select)) << 8) |
                                      sfr(static_cast<std::uint8_t>(kDpl + select)));
}

void Mcs51Core::setDptr(std::uint16_t value) {
    activeDpl() = static_cast<std::uint8_t>(value);
    activeDph() = static_cast<std::uint8_t>(value >> 8);
}

void Mcs51Core::setCarry(bool c) {
    sfr(kPsw) = static_cast<std::uint8_t>(c ? (sfr(kPsw) | 0x80u) : (sfr(kPsw) & 0x7Fu));
}

std::uint8_t Mcs51Core::readSfr(std::uint8_t address) {
    if (!kCoreOwned[address - 0x80u]) {
        return bus_.readSfr(address);
    }
    return address == kPsw ? psw() : sfr(address);
}

void Mcs51Core::writeSfr(std::uint8_t address, std::uint8_t value) {
    if (!kCoreOwned[address - 0x80u]) {
        bus_.writeSfr(address, value);
        return;
    }
    sfr(address) = value;
    if (address == kIe || address == kIp || address == kEie || address == kEip) {
        holdInterrupts_ = true;
    }
}

std::uint8_t Mcs51Core::readDirect(std::uint8_t address) {
    return address < 0x80 ? iram_[address] : readSfr(address);
}

void Mcs51Core::writeDirect(std::uint8_t address, std::uint8_t value) {
    if (address < 0x80) {
        iram_[address] = value;
    } else {
        writeSfr(address, value);
    }
}

bool Mcs51Core::readBit(std::uint8_t bit) {
    const std::uint8_t address =
        bit < 0x80 ? static_cast<std::uint8_t>(0x20 + (bit >> 3)) : static_cast<std::uint8_t>(bit & 0xF8);
    return ((readDirect(address) >> (bit & 7)) & 1u) != 0;
}

void Mcs51Core::writeBit(std::uint8_t bit, bool value) {
    const std::uint8_t address =
        bit < 0x80 ? static_cast<std::uint8_t>(0x20 + (bit >> 3)) : static_cast<std::uint8_t>(bit & 0xF8);
    const auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
    const std::uint8_t old = readDirect(address);
    writeDirect(address, static_cast<std::uint8_t>(value ? (old | mask) : (old & ~mask)));
}

void Mcs51Core::push(std::uint8_t value) {
    ++sfr(kSp);
    iram_[sfr(kSp)] = value;
}

std::uint8_t Mcs51Core::pop() {
    const std::uint8_t value = iram_[sfr(kSp)];
    --sfr(kSp);
    return value;
}

void Mcs51Core::pushPc() {
    push(static_cast<std::uint8_t>(pc_));
    push(static_cast<std::uint8_t>(pc_ >> 8));
}

std::uint16_t Mcs51Core::popPc() {
    const std::uint8_t high = pop();
    const std::uint8_t low = pop();
    return static_cast<std::uint16_t>((high << 8) | low);
}

void Mcs51Core::add(std::uint8_t value, bool carry_in) {
    const unsigned a = sfr(kAcc);
    const unsigned c = carry_in ? 1u : 0u;
    const unsigned sum = a + value + c;
    const bool half = ((a & 0x0Fu) + (value & 0x0Fu) + c) > 0x0Fu;
    const bool overflow = ((~(a ^ value) & (a ^ sum)) & 0x80u) != 0;
    sfr(kPsw) = static_cast<std::uint8_t>((sfr(kPsw) & 0x3Bu) | (sum > 0xFFu ? 0x80u : 0u) |
                                          (half ? 0x40u : 0u) | (overflow ? 0x04u : 0u));
    sfr(kAcc) = static_cast<std::uint8_t>(sum);
}

void Mcs51Core::subb(std::uint8_t value) {
    const unsigned a = sfr(kAcc);
    const unsigned c = carry() ? 1u : 0u;
    const unsigned difference = a - value - c;
    const bool borrow = a < value + c;
    const bool half = (a & 0x0Fu) < (value & 0x0Fu) + c;
    const bool overflow = (((a ^ value) & (a ^ difference)) & 0x80u) != 0;
    sfr(kPsw) = static_cast<std::uint8_t>((sfr(kPsw) & 0x3Bu) | (borrow ? 0x80u : 0u) | (half ? 0x40u : 0u) |
                                          (overflow ? 0x04u : 0u));
    sfr(kAcc) = static_cast<std::uint8_t>(difference);
}

void Mcs51Core::daa() {
    unsigned a = sfr(kAcc);
    bool c = carry();
    if ((a & 0x0Fu) > 9 || (sfr(kPsw) & 0x40u) != 0) {
        a += 0x06;
        c = c || a > 0xFFu;
    }
    if ((a & 0xF0u) > 0x90u || c) {
        a += 0x60;
        c = c || a > 0xFFu;
    }
    // DA only ever sets CY; it never clears it.
    setCarry(c);
    sfr(kAcc) = static_cast<std::uint8_t>(a);
}

bool Mcs51Core::interruptDue(std::uint16_t& vector, unsigned& level) const {
    if ((sfr(kIe) & 0x80u) == 0 || holdInterrupts_) {
        return false;
    }
    // Bit 0 of EIE/EIP belongs to INT2 (EXIF.4), bit 1 to INT3 (EXIF.5).
    const unsigned requests =
        sfr(kExif) & (static_cast<unsigned>(sfr(kEie)) << 4) & (kExifUsbInt | kExifI2cInt);
    if (requests == 0) {
        return false;
    }
    const unsigned high = requests & (static_cast<unsigned>(sfr(kEip)) << 4);
    const unsigned candidates = high != 0 ? high : requests;
    level = high != 0 ? 1u : 0u;
    if ((inService_ >> level) != 0) {
        return false;
    }
    vector = (candidates & kExifUsbInt) != 0 ? kInt2Vector : kInt3Vector;
    return true;
}

unsigned Mcs51Core::enterInterrupt(std::uint16_t vector, unsigned level) {
    pushPc();
    pc_ = vector;
    inService_ = static_cast<std::uint8_t>(inService_ | (1u << level));
    sfr(kPcon) = static_cast<std::uint8_t>(sfr(kPcon) & 0xFEu);
    return mcs51::kOpcodes[0x12].cycles;
}

unsigned Mcs51Core::stop(Mcs51Fault fault) {
    fault_ = fault;
    faultAddress_ = pc_;
    return 0;
}

unsigned Mcs51Core::step() {
    if (fault_ != Mcs51Fault::None) {
        return 0;
    }
    std::uint16_t vector = 0;
    unsigned level = 0;
    if (interruptDue(vector, level)) {
        return enterInterrupt(vector, level);
    }
    holdInterrupts_ = false;
    if (idle()) {
        return 1;
    }
    if (pc_ >= code_.size()) {
        return stop(Mcs51Fault::PcOutsideCode);
    }
    const std::uint8_t* bytes = code_.data() + pc_;
    const unsigned length = mcs51::kOpcodes[bytes[0]].length;
    if (pc_ + length > code_.size()) {
        return stop(Mcs51Fault::PcOutsideCode);
    }
    if (pc_ == kInt2Vector && autovector_ && length == 3) [[unlikely]] {
        const std::uint8_t substituted[3] = {bytes[0], bytes[1], *autovector_};
        return execute(substituted);
    }
    return execute(bytes);
}

}  // namespace fx2sim
