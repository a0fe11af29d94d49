// One `vantrel -p` of our firmware on an emulated board, as vantrel sends it (the firmware's
// start, the backup read, the write of every block, the read-back), with or without telling the
// firmware the part's page size and the I2C clock first, which vantrel itself does not do yet.
// Prints the board's simulated time of the write and of the whole run, in nanoseconds, and fails
// when the read-back differs from what was written.
//   simulated_program FIRMWARE.hex PART PAGE_SIZE CLOCK
// PAGE_SIZE and CLOCK as request 0xC6 takes them (firmware/README.md); both 0: no settings
// request, the firmware's defaults.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/board.h"
#include "error/vantrel_error.h"
#include "fx2/firmware_identity.h"
#include "fx2/fx2_protocol.h"
#include "i2c/eeprom_parts.h"
#include "image/hex_image.h"

namespace {

// The control pipe straight onto the board; a failed transfer ends the run.
class BoardPipe : public ControlPipe {
public:
    explicit BoardPipe(fx2sim::Board& board) : board_(board) {}
    void controlTransfer(uint8_t request_type, uint8_t request, uint16_t value, uint16_t index,
                         std::span<uint8_t> data) override {
        const fx2sim::SetupPacket setup{request_type, request, value, index,
                                        static_cast<uint16_t>(data.size())};
        const auto outcome = board_.controlTransfer(
            setup, setup.isDeviceToHost() ? std::span<const uint8_t>() : std::span<const uint8_t>(data));
        if (outcome.result != fx2sim::TransferResult::Ok) {
            throw VantrelError("request %02X at %04X failed", request, value);
        }
        if (setup.isDeviceToHost()) std::copy(outcome.data.begin(), outcome.data.end(), data.begin());
    }
    void settle(std::chrono::milliseconds) override {}

private:
    fx2sim::Board& board_;
};

struct NoProgress : ProgressSink {
    void betweenBlocks() override {}
    void firmwareChecked(bool) override {}
    void eepromWriteStarted() override {}
    void eepromBlockWritten() override {}
    void eepromWriteFinished() override {}
};

std::vector<uint8_t> pattern(size_t size, unsigned seed) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; i++) bytes[i] = static_cast<uint8_t>((i * 7 + seed) % 251 + 1);
    return bytes;
}

unsigned long long nanoseconds(fx2sim::SimTime ticks) {
    return static_cast<unsigned long long>(ticks) * 1'000'000'000ULL / fx2sim::TICKS_PER_SECOND;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: simulated_program FIRMWARE.hex PART PAGE_SIZE CLOCK\n");
        return 2;
    }
    const fx2sim::EepromPart* part = fx2sim::findEepromPart(argv[2]);
    if (part == nullptr) {
        std::fprintf(stderr, "unknown part %s\n", argv[2]);
        return 2;
    }
    const auto page_size = static_cast<uint8_t>(std::atoi(argv[3]));
    const auto clock = static_cast<I2cClock>(std::atoi(argv[4]));
    try {
        HexImage firmware(MAX_RAM_IMAGE_SIZE, 0xFF);
        firmware.loadHexFile(argv[1], RunFolder::workingDirectory());
        fx2sim::BoardConfig config;
        config.eeprom_part = part;
        fx2sim::Board board(config);
        BoardPipe pipe(board);
        NoProgress progress;

        if (!startFirmware(pipe, {firmware.toArray(), firmware.getSize()}, progress)) {
            std::fprintf(stderr, "the firmware does not serve request 0xC6\n");
            return 1;
        }
        if (page_size != 0 || clock != I2cClock::Board) setFirmwareSettings(pipe, page_size, clock);
        const auto request = static_cast<EepromRequest>(part->request);
        std::vector<uint8_t> backup(part->size);
        uploadEepromFromTarget(pipe, backup, request, progress);
        const fx2sim::SimTime write_start = board.now();
        const std::vector<uint8_t> image = pattern(part->size, 2);
        downloadEepromToTarget(pipe, image, request, progress);
        const fx2sim::SimTime write_end = board.now();
        std::vector<uint8_t> back(part->size);
        uploadEepromFromTarget(pipe, back, request, progress);
        if (back != image) {
            std::fprintf(stderr, "%s: the read-back differs from the image written\n", part->name.data());
            return 1;
        }
        std::printf("%llu %llu\n", nanoseconds(write_end - write_start), nanoseconds(board.now()));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
