// The 8051 instructions: one switch over the opcode, operands taken from the fetched bytes.
#include "mcs51/mcs51_core.h"
#include "mcs51/mcs51_opcode_table.h"

namespace fx2sim {
namespace {

#define CASE_RI(base) \
    case (base):      \
    case (base) + 1
#define CASE_RN(base) \
    case (base):      \
    case (base) + 1:  \
    case (base) + 2:  \
    case (base) + 3:  \
    case (base) + 4:  \
    case (base) + 5:  \
    case (base) + 6:  \
    case (base) + 7
#define CASE_PAGES(base) \
    case (base):         \
    case (base) + 0x20:  \
    case (base) + 0x40:  \
    case (base) + 0x60:  \
    case (base) + 0x80:  \
    case (base) + 0xA0:  \
    case (base) + 0xC0:  \
    case (base) + 0xE0

std::uint16_t relative(std::uint16_t pc, std::uint8_t offset) {
    return static_cast<std::uint16_t>(pc + static_cast<std::int8_t>(offset));
}

std::uint8_t u8(unsigned value) {
    return static_cast<std::uint8_t>(value);
}

}  // namespace

unsigned Mcs51Core::execute(const std::uint8_t* bytes) {
    const std::uint8_t op = bytes[0];
    const std::uint8_t b1 = bytes[mcs51::kOpcodes[op].length > 1 ? 1 : 0];
    const std::uint8_t b2 = bytes[mcs51::kOpcodes[op].length > 2 ? 2 : 0];
    unsigned cycles = mcs51::kOpcodes[op].cycles;
    const std::uint16_t start = pc_;
    pc_ = static_cast<std::uint16_t>(pc_ + mcs51::kOpcodes[op].length);
    std::uint8_t& a = sfr(kAcc);

    // The source operand of the regular rows (ADD, ADDC, ORL, ANL, XRL, SUBB, MOV A,src ...):
    // low nibble 4 immediate, 5 direct, 6-7 @Ri, 8-F Rn.
    auto source = [&]() -> std::uint8_t {
        switch (op & 0x0F) {
            case 0x4:
                return b1;
            case 0x5:
                return readDirect(b1);
            case 0x6:
            case 0x7:
                return iram_[reg(op & 1u)];
            default:
                return reg(op & 7u);
        }
    };
    // The operand location of INC/DEC/XCH/MOV rows with @Ri or Rn (low nibble 6-F).
    auto indirectOrRegister = [&]() -> std::uint8_t& {
        return (op & 0x08) != 0 ? reg(op & 7u) : iram_[reg(op & 1u)];
    };

    switch (op) {
        case 0x00:
            break;  // NOP
            CASE_PAGES(0x01)
                :  // AJMP
                  pc_ = static_cast<std::uint16_t>((pc_ & 0xF800u) | ((op & 0xE0u) << 3) | b1);
            break;
            CASE_PAGES(0x11)
                :  // ACALL
                  pushPc();
            pc_ = static_cast<std::uint16_t>((pc_ & 0xF800u) | ((op & 0xE0u) << 3) | b1);
            break;
        case 0x02:
            pc_ = static_cast<std::uint16_t>((b1 << 8) | b2);
            break;  // LJMP
        case 0x12:  // LCALL
            pushPc();
            pc_ = static_cast<std::uint16_t>((b1 << 8) | b2);
            break;
        case 0x22:
            pc_ = popPc();
            break;  // RET
        case 0x32:  // RETI
            pc_ = popPc();
            inService_ = (inService_ & 2u) != 0 ? u8(inService_ & 1u) : u8(0);
            holdInterrupts_ = true;
            break;
        case 0x03:
            a = u8((a >> 1) | (a << 7));
            break;  // RR A
        case 0x23:
            a = u8((a << 1) | (a >> 7));
            break;    // RL A
        case 0x13: {  // RRC A
            const bool out = (a & 1u) != 0;
            a = u8((a >> 1) | (carry() ? 0x80u : 0u));
            setCarry(out);
            break;
        }
        case 0x33: {  // RLC A
            const bool out = (a & 0x80u) != 0;
            a = u8((a << 1) | (carry() ? 1u : 0u));
            setCarry(out);
            break;
        }
        case 0x04:
            ++a;
            break;  // INC A
        case 0x05:
            writeDirect(b1, u8(readDirect(b1) + 1));
            break;  // INC direct
            CASE_RI(0x06) : CASE_RN(0x08) : ++indirectOrRegister();
            break;  // INC @Ri / Rn
        case 0x14:
            --a;
            break;  // DEC A
        case 0x15:
            writeDirect(b1, u8(readDirect(b1) - 1));
            break;  // DEC direct
            CASE_RI(0x16) : CASE_RN(0x18) : --indirectOrRegister();
            break;  // DEC @Ri / Rn
        case 0xA3:
            setDptr(static_cast<std::uint16_t>(dptr() + 1));
            break;  // INC DPTR

        case 0x10:  // JBC bit, rel
            if (readBit(b1)) {
                writeBit(b1, false);
                pc_ = relative(pc_, b2);
            }
            break;
        case 0x20:  // JB
            if (readBit(b1)) pc_ = relative(pc_, b2);
            break;
        case 0x30:  // JNB
            if (!readBit(b1)) pc_ = relative(pc_, b2);
            break;
        case 0x40:  // JC
            if (carry()) pc_ = relative(pc_, b1);
            break;
        case 0x50:  // JNC
            if (!carry()) pc_ = relative(pc_, b1);
            break;
        case 0x60:  // JZ
            if (a == 0) pc_ = relative(pc_, b1);
            break;
        case 0x70:  // JNZ
            if (a != 0) pc_ = relative(pc_, b1);
            break;
        case 0x80:
            pc_ = relative(pc_, b1);
            break;  // SJMP
        case 0x73:
            pc_ = static_cast<std::uint16_t>(a + dptr());
            break;  // JMP @A+DPTR

        case 0x24:
        case 0x25:
            CASE_RI(0x26) : CASE_RN(0x28) : add(source(), false);
            break;  // ADD
        case 0x34:
        case 0x35:
            CASE_RI(0x36) : CASE_RN(0x38) : add(source(), carry());
            break;  // ADDC
        case 0x94:
        case 0x95:
            CASE_RI(0x96) : CASE_RN(0x98) : subb(source());
            break;  // SUBB
        case 0x44:
        case 0x45:
            CASE_RI(0x46) : CASE_RN(0x48) : a = u8(a | source());
            break;  // ORL A,src
        case 0x54:
        case 0x55:
            CASE_RI(0x56) : CASE_RN(0x58) : a = u8(a & source());
            break;  // ANL A,src
        case 0x64:
        case 0x65:
            CASE_RI(0x66) : CASE_RN(0x68) : a = u8(a ^ source());
            break;  // XRL A,src
        case 0x42:
            writeDirect(b1, u8(readDirect(b1) | a));
            break;  // ORL direct,A
        case 0x43:
            writeDirect(b1, u8(readDirect(b1) | b2));
            break;  // ORL direct,#
        case 0x52:
            writeDirect(b1, u8(readDirect(b1) & a));
            break;  // ANL direct,A
        case 0x53:
            writeDirect(b1, u8(readDirect(b1) & b2));
            break;  // ANL direct,#
        case 0x62:
            writeDirect(b1, u8(readDirect(b1) ^ a));
            break;  // XRL direct,A
        case 0x63:
            writeDirect(b1, u8(readDirect(b1) ^ b2));
            break;  // XRL direct,#

        case 0x72:
            setCarry(carry() || readBit(b1));
            break;  // ORL C,bit
        case 0xA0:
            setCarry(carry() || !readBit(b1));
            break;  // ORL C,/bit
        case 0x82:
            setCarry(carry() && readBit(b1));
            break;  // ANL C,bit
        case 0xB0:
            setCarry(carry() && !readBit(b1));
            break;  // ANL C,/bit
        case 0xA2:
            setCarry(readBit(b1));
            break;  // MOV C,bit
        case 0x92:
            writeBit(b1, carry());
            break;  // MOV bit,C
        case 0xB2:
            writeBit(b1, !readBit(b1));
            break;  // CPL bit
        case 0xB3:
            setCarry(!carry());
            break;  // CPL C
        case 0xC2:
            writeBit(b1, false);
            break;  // CLR bit
        case 0xC3:
            setCarry(false);
            break;  // CLR C
        case 0xD2:
            writeBit(b1, true);
            break;  // SETB bit
        case 0xD3:
            setCarry(true);
            break;  // SETB C

        case 0x74:
            a = b1;
            break;  // MOV A,#
        case 0x75:
            writeDirect(b1, b2);
            break;  // MOV direct,#
            CASE_RI(0x76) : CASE_RN(0x78) : indirectOrRegister() = b1;
            break;  // MOV @Ri/Rn,#
        case 0x85:
            writeDirect(b2, readDirect(b1));
            break;  // MOV direct,direct (src first)
            CASE_RI(0x86) : CASE_RN(0x88) : writeDirect(b1, indirectOrRegister());
            break;  // MOV direct,@Ri/Rn
            CASE_RI(0xA6) : CASE_RN(0xA8) : indirectOrRegister() = readDirect(b1);
            break;  // MOV @Ri/Rn,direct
        case 0x90:  // MOV DPTR,#
            setDptr(static_cast<std::uint16_t>((b1 << 8) | b2));
            break;
        case 0xE5:
            CASE_RI(0xE6) : CASE_RN(0xE8) : a = source();
            break;  // MOV A,src
        case 0xF5:
            writeDirect(b1, a);
            break;  // MOV direct,A
            CASE_RI(0xF6) : CASE_RN(0xF8) : indirectOrRegister() = a;
            break;  // MOV @Ri/Rn,A
        case 0x83:
            a = readCode(static_cast<std::uint16_t>(a + pc_));
            break;  // MOVC A,@A+PC
        case 0x93:
            a = readCode(static_cast<std::uint16_t>(a + dptr()));
            break;  // MOVC A,@A+DPTR
        case 0xE0:  // MOVX A,@DPTR
            a = bus_.readXdata(dptr());
            cycles = movxCycles();
            break;
            CASE_RI(0xE2)
                :  // MOVX A,@Ri
                  a = bus_.readXdata(movxAddressRi(op & 1u));
            cycles = movxCycles();
            break;
        case 0xF0:  // MOVX @DPTR,A
            bus_.writeXdata(dptr(), a);
            cycles = movxCycles();
            break;
            CASE_RI(0xF2)
                :  // MOVX @Ri,A
                  bus_.writeXdata(movxAddressRi(op & 1u), a);
            cycles = movxCycles();
            break;
        case 0xC0:  // PUSH: SP moves first, then the operand is read, so PUSH SP stores the new SP
            ++sfr(kSp);
            iram_[sfr(kSp)] = readDirect(b1);
            break;
        case 0xD0: {  // POP
            const std::uint8_t value = pop();
            writeDirect(b1, value);
            break;
        }
        case 0xC5: {  // XCH A,direct
            const std::uint8_t value = readDirect(b1);
            writeDirect(b1, a);
            a = value;
            break;
        }
            CASE_RI(0xC6) : CASE_RN(0xC8) : {  // XCH A,@Ri/Rn
                std::uint8_t& other = indirectOrRegister();
                const std::uint8_t value = other;
                other = a;
                a = value;
                break;
            }
            CASE_RI(0xD6) : {  // XCHD A,@Ri
                std::uint8_t& other = iram_[reg(op & 1u)];
                const std::uint8_t value = other;
                other = u8((other & 0xF0u) | (a & 0x0Fu));
                a = u8((a & 0xF0u) | (value & 0x0Fu));
                break;
            }
        case 0xC4:
            a = u8((a << 4) | (a >> 4));
            break;  // SWAP A
        case 0xE4:
            a = 0;
            break;  // CLR A
        case 0xF4:
            a = u8(~a);
            break;  // CPL A
        case 0xD4:
            daa();
            break;  // DA A

        case 0xA4: {  // MUL AB
            const unsigned product = static_cast<unsigned>(a) * sfr(kB);
            a = u8(product);
            sfr(kB) = u8(product >> 8);
            sfr(kPsw) = u8((sfr(kPsw) & 0x7Bu) | (product > 0xFFu ? 0x04u : 0u));
            break;
        }
        case 0x84: {  // DIV AB
            const std::uint8_t divisor = sfr(kB);
            if (divisor == 0) {
                // Quotient and remainder are undefined: A and B keep their values.
                sfr(kPsw) = u8((sfr(kPsw) & 0x7Bu) | 0x04u);
            } else {
                const std::uint8_t dividend = a;
                a = u8(dividend / divisor);
                sfr(kB) = u8(dividend % divisor);
                sfr(kPsw) = u8(sfr(kPsw) & 0x7Bu);
            }
            break;
        }

        case 0xB4:  // CJNE A,#,rel
        case 0xB5:  // CJNE A,direct,rel
        {
            const std::uint8_t other = op == 0xB4 ? b1 : readDirect(b1);
            setCarry(a < other);
            if (a != other) pc_ = relative(pc_, b2);
            break;
        }
            CASE_RI(0xB6) : CASE_RN(0xB8) : {  // CJNE @Ri/Rn,#,rel
                const std::uint8_t value = indirectOrRegister();
                setCarry(value < b1);
                if (value != b1) pc_ = relative(pc_, b2);
                break;
            }
        case 0xD5: {  // DJNZ direct,rel
            const std::uint8_t value = u8(readDirect(b1) - 1);
            writeDirect(b1, value);
            if (value != 0) pc_ = relative(pc_, b2);
            break;
        }
            CASE_RN(0xD8) : {  // DJNZ Rn,rel
                std::uint8_t& r = reg(op & 7u);
                --r;
                if (r != 0) pc_ = relative(pc_, b1);
                break;
            }

        case 0xA5:  // undefined
            pc_ = start;
            return stop(Mcs51Fault::UndefinedOpcode);
    }
    return cycles;
}

}  // namespace fx2sim
