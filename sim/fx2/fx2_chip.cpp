#include "fx2/fx2_chip.h"

#include <algorithm>
#include <cstdio>

namespace fx2sim {

namespace {

constexpr std::uint8_t STANDARD_REQUEST_TYPE = 0x00;
constexpr std::uint8_t VENDOR_REQUEST_TYPE = 0x40;
constexpr std::uint8_t REQUEST_TYPE_MASK = 0x60;
constexpr std::uint8_t GET_STATUS = 0x00;

constexpr unsigned SELF_JUMPS_FOR_IDLE = 2;

constexpr std::uint8_t OPCODE_LJMP = 0x02;
constexpr std::uint8_t OPCODE_SJMP = 0x80;
constexpr std::uint8_t AJMP_LOW_BITS = 0x01;

// Whether an instruction of a counted wait's round cannot see register `counter` of the bank in
// use (nor change anything but A, PSW's flags, DPTR and the other registers, which the round
// leaves as it found them): a poll, a test of what it read, a jump, a move between A and another
// register.
bool blindToCounter(std::uint8_t opcode, unsigned counter) {
    const unsigned rn = opcode & 0x07u;
    switch (opcode & 0xF8u) {
        case 0xE8:  // MOV A,Rn
        case 0xF8:  // MOV Rn,A
            return rn != counter;
        default:
            break;
    }
    switch (opcode) {
        case 0x00:  // NOP
        case 0x02:  // LJMP
        case 0x20:  // JB bit (bit addresses never reach the register banks)
        case 0x30:  // JNB bit
        case 0x40:  // JC
        case 0x44:  // ORL A,#
        case 0x50:  // JNC
        case 0x54:  // ANL A,#
        case 0x60:  // JZ
        case 0x64:  // XRL A,#
        case 0x70:  // JNZ
        case 0x74:  // MOV A,#
        case 0x80:  // SJMP
        case 0x90:  // MOV DPTR,#
        case 0xB4:  // CJNE A,#
        case 0xE0:  // MOVX A,@DPTR
            return true;
        case 0xE2:  // MOVX A,@R0
        case 0xE3:  // MOVX A,@R1
            return (opcode & 1u) != counter;
        default:
            return (opcode & 0x1Fu) == 0x01;  // AJMP
    }
}

bool isRelativeJumpOnUnchangedState(std::uint8_t opcode) {
    // JB, JNB, JC, JNC, JZ, JNZ: jumping to itself they change nothing, so only an interrupt
    // can end the loop (JBC and DJNZ/CJNE change state and are left out).
    return opcode == 0x20 || opcode == 0x30 || opcode == 0x40 || opcode == 0x50 || opcode == 0x60 ||
           opcode == 0x70;
}

}  // namespace

Fx2Chip::Fx2Chip(const ChipSetup& setup, I2cBus& i2c_bus)
    : setup_(setup),
      i2c_bus_(i2c_bus),
      i2c_(i2c_bus, clock_, [this] { raiseInterrupt(Mcs51Core::kExifI2cInt); }) {
    if (setup_.runs_firmware) {
        core_ =
            std::make_unique<Mcs51Core>(std::span<const std::uint8_t>(ram_), static_cast<Mcs51Bus&>(*this));
    }
}

void Fx2Chip::runBootLoader() {
    i2c_.findBootEeprom();
    // A C2 load writes RAM with the CPU held, as the host's 0xA0 does.
    if (i2c_.bootIdBits() != 0) cpucs_ = fx2::CPUCS_8051RES;
    boot_ = BootLoader::run(i2c_bus_, i2c_.bootIdBits(), [this](std::uint16_t address, std::uint8_t value) {
        storeBootByte(address, value);
    });
    std::uint8_t& usbcs = plain_registers_[fx2::USBCS - fx2::REGISTERS_START];
    usbcs = (boot_.config & BootLoader::CONFIG_DISCON) != 0 ? fx2::USBCS_DISCON : 0;
    if (boot_.load != BootResult::Load::C2) {
        // No firmware came with the EEPROM: as before any host request, the CPU is not ours.
        cpucs_ = 0x00;
        if (boot_.load == BootResult::Load::Default) usbcs = 0;
        return;
    }
    usbcs |= fx2::USBCS_RENUM;
    if (!boot_.load_ended) {
        // Still reading: the chip never gets as far as connecting.
        usbcs |= fx2::USBCS_DISCON;
        cpu_ = Cpu::Held;
        return;
    }
    ram_loaded_in_reset_ = true;
    if (inReset()) {
        if (core_) cpu_ = Cpu::Held;
        return;
    }
    firmware_started_ = true;
    if (core_) {
        core_->reset();
        cpu_ = Cpu::Running;
        run(clock_.now + BOOT_RUN_TIME, false);
    }
}

void Fx2Chip::storeBootByte(std::uint16_t address, std::uint8_t value) {
    if (address < RAM_SIZE) {
        ram_[address] = value;
    } else if (address >= fx2::DATA_RAM_START && address < fx2::DATA_RAM_END) {
        data_ram_[address - fx2::DATA_RAM_START] = value;
    } else if (address == CPUCS_ADDRESS) {
        cpucs_ = value;
        updateClockSpeed();
    }
}

bool Fx2Chip::usbConnected() const {
    return (plain_registers_[fx2::USBCS - fx2::REGISTERS_START] & fx2::USBCS_DISCON) == 0;
}

bool Fx2Chip::renumerated() const {
    return (plain_registers_[fx2::USBCS - fx2::REGISTERS_START] & fx2::USBCS_RENUM) != 0;
}

bool Fx2Chip::handleFirmwareLoad(const SetupPacket& setup, std::span<std::uint8_t> data) {
    const std::uint32_t first = setup.value;
    if (first == CPUCS_ADDRESS && data.size() <= 1) {
        if (data.empty()) return true;
        if (setup.isDeviceToHost()) {
            data[0] = cpucs_;
        } else {
            writeCpucsFromHost(data[0]);
        }
        return true;
    }
    if (first + data.size() > RAM_SIZE) return false;

    if (setup.isDeviceToHost()) {
        std::copy_n(ram_.begin() + first, data.size(), data.begin());
        if (setup_.corrupted_readback_address && *setup_.corrupted_readback_address >= first &&
            *setup_.corrupted_readback_address < first + data.size()) {
            data[*setup_.corrupted_readback_address - first] ^= 0xFF;
        }
    } else {
        std::copy(data.begin(), data.end(), ram_.begin() + first);
        if (inReset() && !data.empty()) ram_loaded_in_reset_ = true;
        ++generation_;
    }
    return true;
}

void Fx2Chip::writeCpucsFromHost(std::uint8_t value) {
    const bool was_in_reset = inReset();
    cpucs_ = value;
    updateClockSpeed();
    if (inReset()) {
        firmware_started_ = false;
        if (core_) cpu_ = Cpu::Held;
    } else if (was_in_reset) {
        firmware_started_ = ram_loaded_in_reset_;
        if (core_) {
            core_->reset();
            cpu_ = Cpu::Running;
            startup_pending_ = true;
        }
    }
}

TransferOutcome Fx2Chip::controlTransfer(const SetupPacket& setup, std::span<const std::uint8_t> out_data) {
    const std::uint8_t type = setup.request_type & REQUEST_TYPE_MASK;
    if (type == VENDOR_REQUEST_TYPE && setup.request == FIRMWARE_LOAD_REQUEST) {
        std::vector<std::uint8_t> data(setup.isDeviceToHost() ? setup.length : out_data.size());
        if (!setup.isDeviceToHost()) std::copy(out_data.begin(), out_data.end(), data.begin());
        const bool served = handleFirmwareLoad(setup, data);
        TransferOutcome outcome{served ? TransferResult::Ok : TransferResult::Stall, {}, clock_.now};
        if (served) outcome.data = std::move(data);
        if (startup_pending_) {
            startup_pending_ = false;
            run(clock_.now + STARTUP_TIME, false);
        }
        return outcome;
    }
    if (type != VENDOR_REQUEST_TYPE && !renumerated()) return serveDefaultRequest(setup);
    return runFirmwareRequest(setup, out_data);
}

TransferOutcome Fx2Chip::serveDefaultRequest(const SetupPacket& setup) {
    // Of the standard requests only GET_STATUS reaches the chip as a control transfer here; the
    // kernel answers the others from the descriptors it read at enumeration.
    if ((setup.request_type & REQUEST_TYPE_MASK) == STANDARD_REQUEST_TYPE && setup.request == GET_STATUS &&
        setup.isDeviceToHost()) {
        std::vector<std::uint8_t> status(std::min<std::size_t>(setup.length, 2), 0);
        return {status.size() == setup.length ? TransferResult::Ok : TransferResult::Short, std::move(status),
                clock_.now};
    }
    return {TransferResult::Stall, {}, clock_.now};
}

TransferOutcome Fx2Chip::runFirmwareRequest(const SetupPacket& setup,
                                            std::span<const std::uint8_t> out_data) {
    if (cpu_ == Cpu::BootFirmware) return {TransferResult::Stall, {}, clock_.now};
    const SimTime deadline = clock_.now + REQUEST_TIMEOUT;
    if (cpu_ == Cpu::Running) {
        ++generation_;
        if (endpoint0_.receiveSetup(setup, out_data)) raiseInterrupt(Mcs51Core::kExifUsbInt);
        updateAutovector();
        run(deadline, true);
    }
    TransferOutcome outcome{TransferResult::Timeout, {}, clock_.now};
    switch (endpoint0_.progress()) {
        case Endpoint0::Progress::Completed: {
            const std::size_t moved =
                setup.isDeviceToHost() ? endpoint0_.inData().size() : endpoint0_.outTaken();
            outcome.result = moved == setup.length ? TransferResult::Ok : TransferResult::Short;
            if (setup.isDeviceToHost()) {
                outcome.data = endpoint0_.inData();
            } else {
                outcome.data.assign(out_data.begin(), out_data.begin() + static_cast<std::ptrdiff_t>(moved));
            }
            endpoint0_.endTransfer();
            break;
        }
        case Endpoint0::Progress::Stalled:
            outcome.result = TransferResult::Stall;
            endpoint0_.endTransfer();
            break;
        case Endpoint0::Progress::Idle:
        case Endpoint0::Progress::Pending:
            // The host waits out its timeout meanwhile.
            clock_.advanceTo(deadline);
            outcome.completed_at = clock_.now;
            break;
    }
    return outcome;
}

void Fx2Chip::run(SimTime deadline, bool until_transfer_ends) {
    idle_ = false;
    self_jumps_ = 0;
    poll_.reset();
    visits_.fill(std::nullopt);
    round_length_ = 0;
    last_poll_pc_.reset();
    run_deadline_ = deadline;
    while (cpu_ == Cpu::Running && clock_.now < deadline) {
        if (until_transfer_ends && endpoint0_.progress() != Endpoint0::Progress::Pending) return;
        if (clock_.now >= i2c_.nextEventTime()) {
            i2c_.processEvents();
            ++generation_;
        }
        if (idle_) {
            // The loop comes round unchanged until the next event: skip the rounds that end by
            // then, so that the round in which the CPU sees the event runs as it would.
            const SimTime next = i2c_.nextEventTime();
            if (next >= deadline) return;
            if (next > clock_.now) clock_.now += (next - clock_.now) / spin_period_ * spin_period_;
            idle_ = false;
            self_jumps_ = 0;
            visits_.fill(std::nullopt);
            continue;
        }
        // Only a register access, an interrupt or a fault can end the transfer or change the next
        // event, so the instructions between them run without looking.
        const SimTime limit = std::min(deadline, i2c_.nextEventTime());
        attention_ = false;
        do {
            stepOnce();
        } while (!attention_ && !idle_ && clock_.now < limit);
    }
}

void Fx2Chip::stepOnce() {
    const std::uint16_t pc = core_->pc();
    const SimTime started = clock_.now;
    const std::uint8_t sp_before = core_->sp();
    if (round_length_ < MAX_ROUND) round_pcs_[round_length_] = pc;
    ++round_length_;
    const unsigned cycles = core_->step();
    if (core_->fault() != Mcs51Fault::None) {
        reportFault();
        return;
    }
    clock_.now += cycles * ticks_per_cycle_;
    if (core_->pc() == pc && spinsOnItself(pc)) {
        if (++self_jumps_ >= SELF_JUMPS_FOR_IDLE) startSpinning(clock_.now - started);
    } else {
        self_jumps_ = 0;
    }
    if (poll_) checkSpin();
    // An idle core steps one cycle at a time until an interrupt.
    if (core_->idle()) startSpinning(clock_.now - started);
    if (setup_.trace != nullptr) traceStep(pc, started, sp_before);
}

void Fx2Chip::traceStep(std::uint16_t pc, SimTime started, std::uint8_t sp_before) {
    // Only an interrupt entry pushes the address of the instruction it did not run.
    const std::uint16_t pc_after = core_->pc();
    const std::uint8_t sp = core_->sp();
    const bool entered_interrupt =
        static_cast<std::uint8_t>(sp_before + 2) == sp && core_->readIram(sp) == (pc >> 8) &&
        core_->readIram(static_cast<std::uint8_t>(sp - 1)) == (pc & 0xFF) && pc_after != pc;
    if (entered_interrupt) {
        setup_.trace->interrupt(setup_.board_number, started, pc_after);
        return;
    }
    const std::uint8_t opcode = pc < RAM_SIZE ? ram_[pc] : 0xFF;
    const std::size_t length = std::min<std::size_t>(Mcs51Core::instructionLength(opcode), RAM_SIZE - pc);
    setup_.trace->instruction(setup_.board_number, started, pc, std::span(ram_).subspan(pc, length),
                              {core_->acc(), core_->psw(), core_->sp(), core_->dptr()});
}

bool Fx2Chip::spinsOnItself(std::uint16_t pc) const {
    const std::uint8_t opcode = ram_[pc];
    return opcode == OPCODE_SJMP || opcode == OPCODE_LJMP || (opcode & 0x1F) == AJMP_LOW_BITS ||
           isRelativeJumpOnUnchangedState(opcode);
}

void Fx2Chip::reportFault() {
    cpu_ = Cpu::Faulted;
    attention_ = true;
    const std::uint16_t at = core_->faultAddress();
    char text[120];
    if (core_->fault() == Mcs51Fault::UndefinedOpcode) {
        std::snprintf(text, sizeof text, "the firmware stopped at 0x%04X on the undefined opcode 0x%02X", at,
                      at < RAM_SIZE ? ram_[at] : 0xFF);
    } else {
        std::snprintf(text, sizeof text,
                      "the firmware ran out of RAM: an instruction at 0x%04X lies past 0x%04X", at,
                      RAM_SIZE - 1);
    }
    if (setup_.report_fault) setup_.report_fault(text);
}

void Fx2Chip::notePoll(std::uint16_t address, std::uint8_t value) {
    poll_ = {address, value};
}

void Fx2Chip::checkSpin() {
    const std::uint16_t pc = core_->pc();
    const std::uint16_t dptr = core_->dptr();
    const std::uint8_t bank = core_->psw() & 0x18u;
    PollSite site{pc,
                  poll_->first,
                  poll_->second,
                  generation_,
                  {static_cast<std::uint8_t>(pc), static_cast<std::uint8_t>(pc >> 8), core_->acc(),
                   core_->readSfr(Mcs51Core::kB), core_->psw(), core_->sp(), static_cast<std::uint8_t>(dptr),
                   static_cast<std::uint8_t>(dptr >> 8)}};
    for (unsigned r = 0; r < 8; ++r)
        site.registers[8 + r] = core_->readIram(static_cast<std::uint8_t>(bank + r));
    poll_.reset();
    // The round since the last poll, when that poll was this one.
    const bool whole_round = last_poll_pc_ == pc && round_length_ <= MAX_ROUND;
    last_poll_pc_ = pc;
    const std::size_t round_length = round_length_;
    round_length_ = 0;
    for (std::optional<PollVisit>& visit : visits_) {
        if (!visit || visit->site.pc != site.pc || visit->site.address != site.address) continue;
        const SimTime period = clock_.now - visit->time;
        std::optional<unsigned> counted;
        if (visit->site == site) {
            Mcs51State state = core_->state();
            if (visit->state == state) startSpinning(period);
            visit->state = std::move(state);
        } else if (const std::optional<unsigned> counter = countedRegister(visit->site, site);
                   counter && whole_round && setup_.skip_counted_waits &&
                   roundCountsOnlyIn(*counter, round_length)) {
            Mcs51State state = core_->state();
            if (visit->state) {
                Mcs51State expected = *visit->state;
                --expected.iram[bank + *counter];
                expected.pc = state.pc;
                if (expected == state) counted = counter;
            }
            visit->state = std::move(state);
        } else {
            visit->state.reset();
        }
        visit->site = site;
        visit->time = clock_.now;
        if (counted && skipCountedRounds(*counted, period)) {
            visit->site.registers[8 + *counted] = core_->readIram(static_cast<std::uint8_t>(bank + *counted));
            visit->state = core_->state();
            visit->time = clock_.now;
        }
        return;
    }
    visits_[next_visit_slot_] = PollVisit{site, clock_.now, std::nullopt};
    next_visit_slot_ = (next_visit_slot_ + 1) % visits_.size();
}

std::optional<unsigned> Fx2Chip::countedRegister(const PollSite& before, const PollSite& now) {
    // The same poll of the same value with nothing in between, and of the registers only one of
    // R0-R7 changed, by one down.
    if (before.value != now.value || before.generation != now.generation) return std::nullopt;
    if (!std::equal(before.registers.begin(), before.registers.begin() + 8, now.registers.begin()))
        return std::nullopt;
    std::optional<unsigned> counter;
    for (unsigned r = 0; r < 8; ++r) {
        const std::uint8_t was = before.registers[8 + r];
        const std::uint8_t is = now.registers[8 + r];
        if (was == is) continue;
        if (counter || static_cast<std::uint8_t>(was - 1) != is) return std::nullopt;
        counter = r;
    }
    return counter;
}

bool Fx2Chip::roundCountsOnlyIn(unsigned counter, std::size_t round_length) const {
    unsigned countdowns = 0;
    for (std::size_t i = 0; i < round_length; ++i) {
        const std::uint8_t opcode = ram_[round_pcs_[i]];
        if (opcode == 0xD8 + counter) {  // DJNZ Rn
            ++countdowns;
        } else if (!blindToCounter(opcode, counter)) {
            return false;
        }
    }
    return countdowns == 1;
}

bool Fx2Chip::skipCountedRounds(unsigned counter, SimTime period) {
    // Each round's DJNZ jumps back while the counter it finds is not 1; the round that finds 1
    // falls through and runs. Rounds must also end by the next event and the end of the run.
    const auto address = static_cast<std::uint8_t>((core_->psw() & 0x18u) + counter);
    const std::uint8_t value = core_->readIram(address);
    SimTime rounds = static_cast<std::uint8_t>(value - 1);
    const SimTime until = std::min(i2c_.nextEventTime(), run_deadline_);
    rounds = until > clock_.now ? std::min(rounds, (until - clock_.now) / period) : 0;
    if (rounds == 0) return false;
    core_->writeIram(address, static_cast<std::uint8_t>(value - rounds));
    clock_.now += rounds * period;
    return true;
}

void Fx2Chip::startSpinning(SimTime period) {
    idle_ = true;
    spin_period_ = period;
}

void Fx2Chip::raiseInterrupt(std::uint8_t exif_bit) {
    if (!core_) return;
    core_->writeSfr(Mcs51Core::kExif, static_cast<std::uint8_t>(core_->readSfr(Mcs51Core::kExif) | exif_bit));
    ++generation_;
    idle_ = false;
    attention_ = true;
}

void Fx2Chip::updateAutovector() {
    const bool enabled = (plain_registers_[fx2::INTSETUP - fx2::REGISTERS_START] & fx2::INTSETUP_AV2EN) != 0;
    core_->setInt2Autovector(enabled ? std::optional(endpoint0_.int2Vector()) : std::nullopt);
}

void Fx2Chip::updateClockSpeed() {
    // Four clocks per machine cycle; CLKSPD picks 12, 24 or 48 MHz (its reserved value runs at 48).
    static constexpr SimTime BY_CLKSPD[] = {16, 8, 4, 4};
    ticks_per_cycle_ = BY_CLKSPD[(cpucs_ & fx2::CPUCS_CLKSPD_MASK) >> fx2::CPUCS_CLKSPD_SHIFT];
}

std::uint8_t Fx2Chip::readXdata(std::uint16_t address) {
    if (address < RAM_SIZE) return ram_[address];
    if (address >= fx2::DATA_RAM_START && address < fx2::DATA_RAM_END)
        return data_ram_[address - fx2::DATA_RAM_START];
    // Nothing answers between RAM and the data RAM: the bus floats high.
    if (address < fx2::REGISTERS_START) return 0xFF;
    return readRegister(address);
}

void Fx2Chip::writeXdata(std::uint16_t address, std::uint8_t value) {
    ++generation_;
    if (address < RAM_SIZE) {
        ram_[address] = value;
    } else if (address >= fx2::DATA_RAM_START && address < fx2::DATA_RAM_END) {
        data_ram_[address - fx2::DATA_RAM_START] = value;
    } else if (address >= fx2::REGISTERS_START) {
        writeRegister(address, value);
    }
}

std::uint8_t Fx2Chip::readRegister(std::uint16_t address) {
    attention_ = true;
    switch (address) {
        case fx2::CPUCS:
            return cpucs_;
        case fx2::I2CS: {
            const std::uint8_t value = i2c_.readI2cs();
            notePoll(address, value);
            return value;
        }
        case fx2::I2DAT:
            // Reading it may start the next byte.
            ++generation_;
            return i2c_.readI2dat();
        case fx2::I2CTL:
            return i2c_.readI2ctl();
        case fx2::USBIRQ:
        case fx2::EP0CS: {
            const std::uint8_t value = endpoint0_.read(address);
            notePoll(address, value);
            return value;
        }
        default:
            break;
    }
    if (Endpoint0::owns(address)) return endpoint0_.read(address);
    return plain_registers_[address - fx2::REGISTERS_START];
}

void Fx2Chip::writeRegister(std::uint16_t address, std::uint8_t value) {
    attention_ = true;
    switch (address) {
        case fx2::CPUCS:
            // The CPU cannot hold itself: 8051RES belongs to the host.
            cpucs_ = static_cast<std::uint8_t>((cpucs_ & fx2::CPUCS_8051RES) | (value & ~fx2::CPUCS_8051RES));
            updateClockSpeed();
            return;
        case fx2::I2CS:
            i2c_.writeI2cs(value);
            return;
        case fx2::I2DAT:
            i2c_.writeI2dat(value);
            return;
        case fx2::I2CTL:
            i2c_.writeI2ctl(value);
            return;
        default:
            break;
    }
    if (Endpoint0::owns(address)) {
        endpoint0_.write(address, value);
        updateAutovector();
        return;
    }
    plain_registers_[address - fx2::REGISTERS_START] = value;
    if (address == fx2::INTSETUP) updateAutovector();
}

std::uint8_t Fx2Chip::readSfr(std::uint8_t address) {
    return sfrs_[address - 0x80u];
}

void Fx2Chip::writeSfr(std::uint8_t address, std::uint8_t value) {
    ++generation_;
    sfrs_[address - 0x80u] = value;
}

}  // namespace fx2sim
