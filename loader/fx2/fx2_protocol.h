#pragma once

#include <cstdint>
#include <span>

#include "fx2/control_pipe.h"
#include "fx2/eeprom_types.h"
#include "fx2/firmware_identity.h"
#include "fx2/progress_sink.h"

// The FX2 protocol of vantrel: target RAM and the CPU reset through the chip's own request 0xA0,
// the start of the EEPROM access firmware, and the EEPROM in 64-byte blocks through the requests
// that firmware serves. Blocks go out in ascending address order, one transfer each; every
// failure is the VantrelError of the pipe and ends the operation at the failing block.

// One block of at most 64 bytes of target RAM.
void downloadBlockToTargetRam(ControlPipe& pipe, uint16_t startingAddress, std::span<const uint8_t> data);
void uploadBlockFromTargetRam(ControlPipe& pipe, uint16_t startingAddress, std::span<uint8_t> data);

// Any length of target RAM, cut into blocks; the 16-bit target address wraps as the chip's does.
void downloadToTargetRam(ControlPipe& pipe, uint16_t startingAddress, std::span<const uint8_t> data,
                         ProgressSink& progress);
void uploadFromTargetRam(ControlPipe& pipe, uint16_t startingAddress, std::span<uint8_t> data,
                         ProgressSink& progress);

void resetProcessor(ControlPipe& pipe);
void releaseProcessorReset(ControlPipe& pipe);

// Holds the CPU, writes `firmware` to RAM from address 0, reads it back and, when it came back
// the same, starts it. A differing read-back throws "Firmware verify failed" with the CPU still
// held: starting a corrupted image could do anything to the board. Sends nothing after the start:
// a firmware of the user's own may take any request as a command of its own.
void loadFirmwareAndStart(ControlPipe& pipe, std::span<const uint8_t> firmware, ProgressSink& progress);

// The EEPROM access firmware loaded and started as loadFirmwareAndStart does, then waited for
// until it serves requests (awaitFirmware): returns its identity, or nullopt for a firmware that
// does not tell it, which has had its 100 ms.
std::optional<FirmwareIdentity> startFirmware(ControlPipe& pipe, std::span<const uint8_t> firmware,
                                              ProgressSink& progress);

// The EEPROM from byte address 0, as long as `eeprom` is; `request` says the part's address width.
void uploadEepromFromTarget(ControlPipe& pipe, std::span<uint8_t> eeprom, EepromRequest request,
                            ProgressSink& progress);

// Turns the EEPROM's `old_eeprom` (as just read) into `new_eeprom` with the writes of
// orderEepromWrites, one transfer each: only the blocks that differ, byte 0 made unbootable first
// and written last where the change reaches the boot record. One progress mark per block that
// differed; a stop comes between two transfers.
void downloadEepromChanges(ControlPipe& pipe, std::span<const uint8_t> old_eeprom,
                           std::span<const uint8_t> new_eeprom, EepromRequest request,
                           ProgressSink& progress);
