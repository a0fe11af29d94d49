#include "fx2/fx2_protocol.h"

#include <algorithm>
#include <vector>

#include "error/vantrel_error.h"
#include "fx2/eeprom_write_order.h"
#include "fx2/requests.h"

namespace {

// Cuts `length` bytes from `startingAddress` into blocks of at most MAX_EP0_PACKET_SIZE bytes and
// calls `transfer(address, offset, blockSize)` for each in ascending order; `offset` counts from
// the first byte. The 16-bit address wraps as the target's does. The progress sink may stop the
// walk between two blocks, never inside one.
template <typename Transfer>
void forEachEp0Block(uint16_t startingAddress, size_t length, ProgressSink& progress, Transfer transfer) {
    size_t offset = 0;
    while (offset < length) {
        const size_t blockSize = std::min<size_t>(length - offset, MAX_EP0_PACKET_SIZE);
        transfer(startingAddress, offset, blockSize);
        startingAddress = static_cast<uint16_t>(startingAddress + blockSize);
        offset += blockSize;
        if (offset < length) {
            progress.betweenBlocks();
        }
    }
}

// libusb takes one non-const buffer for both directions; a transfer to the device only reads it.
std::span<uint8_t> outData(std::span<const uint8_t> data) {
    return {const_cast<uint8_t*>(data.data()), data.size()};
}

}  // namespace

void downloadBlockToTargetRam(ControlPipe& pipe, uint16_t startingAddress, std::span<const uint8_t> data) {
    pipe.controlTransfer(bmREQUEST_VENDOR_OUT, bREQUEST_FIRMWARE_LOAD, startingAddress, 0, outData(data));
}

void uploadBlockFromTargetRam(ControlPipe& pipe, uint16_t startingAddress, std::span<uint8_t> data) {
    pipe.controlTransfer(bmREQUEST_VENDOR_IN, bREQUEST_FIRMWARE_LOAD, startingAddress, 0, data);
}

void downloadToTargetRam(ControlPipe& pipe, uint16_t startingAddress, std::span<const uint8_t> data,
                         ProgressSink& progress) {
    forEachEp0Block(startingAddress, data.size(), progress,
                    [&](uint16_t address, size_t offset, size_t size) {
                        downloadBlockToTargetRam(pipe, address, data.subspan(offset, size));
                    });
}

void uploadFromTargetRam(ControlPipe& pipe, uint16_t startingAddress, std::span<uint8_t> data,
                         ProgressSink& progress) {
    forEachEp0Block(startingAddress, data.size(), progress,
                    [&](uint16_t address, size_t offset, size_t size) {
                        uploadBlockFromTargetRam(pipe, address, data.subspan(offset, size));
                    });
}

void resetProcessor(ControlPipe& pipe) {
    const uint8_t hold = 0x01;
    downloadBlockToTargetRam(pipe, CPUCS_ADDRESS, {&hold, 1});
}

void releaseProcessorReset(ControlPipe& pipe) {
    const uint8_t run = 0x00;
    downloadBlockToTargetRam(pipe, CPUCS_ADDRESS, {&run, 1});
}

void loadFirmwareAndStart(ControlPipe& pipe, std::span<const uint8_t> firmware, ProgressSink& progress) {
    resetProcessor(pipe);
    downloadToTargetRam(pipe, 0, firmware, progress);

    // Preset to the fill byte so that a short read cannot pass for the firmware by chance.
    std::vector<uint8_t> readback(firmware.size(), 0xFF);
    uploadFromTargetRam(pipe, 0, readback, progress);

    const bool same = std::ranges::equal(firmware, readback);
    progress.firmwareChecked(same);
    if (!same) {
        throw VantrelError("Firmware verify failed");
    }

    releaseProcessorReset(pipe);
}

std::optional<FirmwareIdentity> startFirmware(ControlPipe& pipe, std::span<const uint8_t> firmware,
                                              ProgressSink& progress) {
    loadFirmwareAndStart(pipe, firmware, progress);
    // The firmware needs a moment to set itself up before it serves the EEPROM requests.
    return awaitFirmware(pipe);
}

void uploadEepromFromTarget(ControlPipe& pipe, std::span<uint8_t> eeprom, EepromRequest request,
                            ProgressSink& progress) {
    forEachEp0Block(0, eeprom.size(), progress, [&](uint16_t address, size_t offset, size_t size) {
        pipe.controlTransfer(bmREQUEST_VENDOR_IN, request, address, 0, eeprom.subspan(offset, size));
    });
}

void downloadEepromChanges(ControlPipe& pipe, std::span<const uint8_t> old_eeprom,
                           std::span<const uint8_t> new_eeprom, EepromRequest request,
                           ProgressSink& progress) {
    const std::vector<EepromWrite> writes = orderEepromWrites(old_eeprom, new_eeprom);
    progress.eepromWriteStarted(static_cast<uint32_t>(std::count_if(
        writes.begin(), writes.end(), [](const EepromWrite& write) { return write.completes_block; })));
    for (std::size_t i = 0; i < writes.size(); ++i) {
        if (i > 0) progress.betweenBlocks();
        const EepromWrite& write = writes[i];
        pipe.controlTransfer(bmREQUEST_VENDOR_OUT, request, write.address, 0, outData(write.bytes));
        if (write.completes_block) progress.eepromBlockWritten();
    }
    progress.eepromWriteFinished();
}
