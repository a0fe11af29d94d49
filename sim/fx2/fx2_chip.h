#pragma once
// The EZ-USB FX2 chip: 16 KiB of RAM at 0 that holds code and data, 512 bytes of data RAM at
// 0xE000, CPUCS, and request 0xA0 on RAM and CPUCS, which the chip serves itself whatever its
// CPU does. When the board runs firmware, the 8051 core executes that RAM with endpoint 0 and
// the I2C controller around it:
// - Releasing CPUCS.8051RES resets the core and starts it at 0; it then runs until it idles or
//   has spent the start-up time the host gives it. Holding it stops the core.
// - With USBCS.RENUM clear the chip answers the standard requests itself and hands every vendor
//   request but 0xA0 to the firmware; with RENUM set it hands it the standard and class ones too.
//   A request handed over runs the CPU until the firmware completes or stalls it, for at most the
//   host's 500 ms; then it is left unanswered, as a hung board leaves it.
// - The CPU runs only while a request or the start-up needs it. It spins when it comes back to
//   the same register read in the same state with nothing else happening in between, when it
//   jumps to itself, or in PCON's idle mode: then it would repeat the same loop until the next I2C
//   event, so the clock moves on by whole rounds of that loop to the last one that starts before
//   the event, which gives the same result as running them; without an event the run ends.
// - A counted wait, a poll loop that counts its rounds down with DJNZ on a register (as a
//   bounded wait does), comes round the same but for its counter, and only the DJNZ looks at the
//   counter. When two rounds in a row show that (the same poll site, value and state but the
//   counter one less, no write or chip event, every instruction of the round one that cannot see
//   the counter), the rounds up to the counter's last, the next I2C event or the end of the run,
//   whichever comes first, are skipped: the counter goes down by their number and the clock on by
//   their time, which is what running them gives.
// - Until the host first holds the CPU, the chip runs the boot EEPROM's firmware, which is not
//   ours and answers no vendor request: they stall. A request for a CPU held in reset, or one
//   stopped by a fault, is never answered.
// - A fault (an undefined opcode, the PC past the end of RAM) stops the CPU with one report.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "fx2/boot_loader.h"
#include "fx2/control_transfer.h"
#include "fx2/endpoint0.h"
#include "fx2/fx2_registers.h"
#include "fx2/i2c_controller.h"
#include "fx2/instruction_trace.h"
#include "fx2/sim_clock.h"
#include "i2c/i2c_bus.h"
#include "mcs51/mcs51_bus.h"
#include "mcs51/mcs51_core.h"

namespace fx2sim {

struct ChipSetup {
    // False: the CPU never executes; the board's firmware model stands in for it.
    bool runs_firmware = true;
    // A RAM address whose read-back through 0xA0 is corrupted (every bit inverted).
    std::optional<std::uint16_t> corrupted_readback_address;
    InstructionTrace* trace = nullptr;
    int board_number = 1;
    // Receives the one-line report of a CPU fault.
    std::function<void(const std::string&)> report_fault;
    // False: counted waits run round by round (see Fx2Chip).
    bool skip_counted_waits = true;
};

class Fx2Chip final : private Mcs51Bus {
public:
    static constexpr std::uint8_t FIRMWARE_LOAD_REQUEST = 0xA0;
    static constexpr std::uint16_t RAM_SIZE = fx2::RAM_SIZE;
    static constexpr std::uint16_t CPUCS_ADDRESS = fx2::CPUCS;
    static constexpr SimTime REQUEST_TIMEOUT = milliseconds(500);
    // The host waits this long after the release before its first request.
    static constexpr SimTime STARTUP_TIME = milliseconds(100);

    Fx2Chip(const ChipSetup& setup, I2cBus& i2c_bus);

    Fx2Chip(const Fx2Chip&) = delete;
    Fx2Chip& operator=(const Fx2Chip&) = delete;

    // Power-up: the boot loader looks for its EEPROM on the I2C bus (see I2cController) and loads
    // what it holds (see BootLoader). After a C2 load that starts the CPU, the firmware runs for
    // up to BOOT_RUN_TIME (or until it idles), time enough to set up and connect.
    void runBootLoader();
    static constexpr SimTime BOOT_RUN_TIME = milliseconds(100);
    const BootResult& bootResult() const { return boot_; }
    // Whether the chip is on the bus: USBCS.DISCON clear, which the configuration byte sets and a
    // firmware clears; never while the boot loader is still reading.
    bool usbConnected() const;
    // USBCS.RENUM: the firmware, not the chip, answers the standard requests.
    bool renumerated() const;

    // A control transfer on endpoint 0 of a board that runs firmware.
    TransferOutcome controlTransfer(const SetupPacket& setup, std::span<const std::uint8_t> out_data);

    // Serves one 0xA0 request; `data` is the data stage that moves (written for IN).
    // Returns false when the chip stalls it.
    bool handleFirmwareLoad(const SetupPacket& setup, std::span<std::uint8_t> data);

    // For the firmware model: true once the CPU was started after RAM had been written while it
    // was held in reset.
    bool firmwareRunning() const { return !inReset() && firmware_started_; }

    SimTime now() const { return clock_.now; }

private:
    enum class Cpu { BootFirmware, Held, Running, Faulted };

    bool inReset() const { return (cpucs_ & fx2::CPUCS_8051RES) != 0; }
    void writeCpucsFromHost(std::uint8_t value);
    TransferOutcome serveDefaultRequest(const SetupPacket& setup);
    TransferOutcome runFirmwareRequest(const SetupPacket& setup, std::span<const std::uint8_t> out_data);

    // Runs the CPU until `deadline`, until it idles with nothing to wait for, or, when
    // `until_transfer_ends`, until endpoint 0's transfer ends.
    void run(SimTime deadline, bool until_transfer_ends);
    void stepOnce();
    void traceStep(std::uint16_t pc, SimTime started, std::uint8_t sp_before);
    void reportFault();
    bool spinsOnItself(std::uint16_t pc) const;
    // A read of a register that only the host or an I2C event can change.
    void notePoll(std::uint16_t address, std::uint8_t value);
    // After an instruction that polled: spins when the loop has come round unchanged.
    void checkSpin();
    void startSpinning(SimTime period);
    // At a poll that came round as a counted wait on register `counter` of the bank in use, one
    // round of `period` after the last: skips the rounds that would run the same; false when
    // none would.
    bool skipCountedRounds(unsigned counter, SimTime period);
    // Whether the round just run (the first `round_length` of round_pcs_) is a counted wait on
    // register `counter`: one DJNZ on it and nothing else that can see it.
    bool roundCountsOnlyIn(unsigned counter, std::size_t round_length) const;
    void raiseInterrupt(std::uint8_t exif_bit);
    void updateAutovector();
    void updateClockSpeed();

    std::uint8_t readXdata(std::uint16_t address) override;
    void writeXdata(std::uint16_t address, std::uint8_t value) override;
    std::uint8_t readSfr(std::uint8_t address) override;
    void writeSfr(std::uint8_t address, std::uint8_t value) override;
    std::uint8_t readRegister(std::uint16_t address);
    void writeRegister(std::uint16_t address, std::uint8_t value);

    const ChipSetup setup_;
    I2cBus& i2c_bus_;
    BootResult boot_;
    void storeBootByte(std::uint16_t address, std::uint8_t value);
    SimClock clock_;
    std::array<std::uint8_t, RAM_SIZE> ram_{};
    std::array<std::uint8_t, fx2::DATA_RAM_END - fx2::DATA_RAM_START> data_ram_{};
    // Registers with no behaviour of their own keep what was written.
    std::array<std::uint8_t, 0x10000 - fx2::REGISTERS_START> plain_registers_{};
    std::array<std::uint8_t, 128> sfrs_{};
    // At power-up the CPU runs whatever the boot EEPROM gave it, none of ours.
    std::uint8_t cpucs_ = 0x00;
    // Master clock ticks per machine cycle at CPUCS.CLKSPD's rate.
    SimTime ticks_per_cycle_ = 16;
    bool ram_loaded_in_reset_ = false;
    bool firmware_started_ = false;
    Cpu cpu_ = Cpu::BootFirmware;
    bool startup_pending_ = false;

    Endpoint0 endpoint0_;
    I2cController i2c_;
    std::unique_ptr<Mcs51Core> core_;

    // Spin detection: bus writes and chip events count up `generation_`. A poll that comes back
    // to the same instruction and register, reads the same value and finds the core in the same
    // state, with no write or event in between, is a loop that repeats unchanged. The registers
    // are compared first; the whole state is kept only while they come back the same, which a
    // loop that counts in them never does.
    struct PollSite {
        std::uint16_t pc;
        std::uint16_t address;
        std::uint8_t value;
        std::uint64_t generation;
        // PC, A, B, PSW, SP, DPTR and R0-R7 of the register bank in use.
        std::array<std::uint8_t, 16> registers;
        bool operator==(const PollSite&) const = default;
    };
    // The register of R0-R7 that alone changed between two visits of a poll site, by one down.
    static std::optional<unsigned> countedRegister(const PollSite& before, const PollSite& now);
    struct PollVisit {
        PollSite site;
        SimTime time;
        // Taken when the visit before had the same site and registers, or the same but for one
        // register one less (a counted wait).
        std::optional<Mcs51State> state;
    };
    std::uint64_t generation_ = 0;
    // The poll made by the instruction now running, if any.
    std::optional<std::pair<std::uint16_t, std::uint8_t>> poll_;
    // The instructions run since the last poll, and where that poll was: a counted wait's round.
    static constexpr std::size_t MAX_ROUND = 16;
    std::array<std::uint16_t, MAX_ROUND> round_pcs_{};
    std::size_t round_length_ = 0;
    std::optional<std::uint16_t> last_poll_pc_;
    // Where the current run ends.
    SimTime run_deadline_ = 0;
    // The last visits to the few poll sites that a loop may take turns at.
    std::array<std::optional<PollVisit>, 4> visits_{};
    std::size_t next_visit_slot_ = 0;
    unsigned self_jumps_ = 0;
    // The CPU repeats a loop of this period until something happens.
    bool idle_ = false;
    SimTime spin_period_ = 0;
    // Set by whatever the run loop must look at before the next instruction.
    bool attention_ = false;
};

}  // namespace fx2sim
