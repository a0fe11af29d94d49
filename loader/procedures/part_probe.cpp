#include "procedures/part_probe.h"

#include <libusb.h>

#include <algorithm>

#include "error/vantrel_error.h"

namespace {

// The block at `address`, or none when the firmware refuses it (a stall: past the part's
// width, or the width that the boot loader did not find).
std::optional<EepromBlock> readBlock(ControlPipe& pipe, EepromRequest access, uint32_t address) {
    EepromBlock block{};
    try {
        pipe.controlTransfer(bmREQUEST_VENDOR_IN, access, static_cast<uint16_t>(address), 0, block);
    } catch (const VantrelError& error) {
        if (error.usbCode() == LIBUSB_ERROR_PIPE) return std::nullopt;
        throw;
    }
    return block;
}

bool answered(const std::optional<EepromBlock>& block) {
    return block && !std::ranges::all_of(*block, [](uint8_t b) { return b == 0xCD; });
}

std::optional<EepromRequest> widthFromIdentity(const FirmwareIdentity& identity) {
    if (identity.acknowledging & 0x01) return EepromRequest_Small;
    if (identity.acknowledging & 0x02) return EepromRequest_Large;
    return std::nullopt;
}

}  // namespace

PartProbe probePart(ControlPipe& pipe, const std::optional<FirmwareIdentity>& identity,
                    ProgressSink& progress) {
    PartProbe probe;
    std::optional<EepromBlock> first;
    if (identity && !identity->probe_failed) {
        probe.access = widthFromIdentity(*identity);
        if (!probe.access) return probe;
        first = readBlock(pipe, *probe.access, 0);
    } else {
        for (const EepromRequest access : {EepromRequest_Small, EepromRequest_Large}) {
            progress.betweenBlocks();
            first = readBlock(pipe, access, 0);
            if (answered(first)) {
                probe.access = access;
                break;
            }
        }
        if (!probe.access) return probe;
    }
    if (first) probe.blocks[0] = *first;
    for (const uint32_t address : probeAddresses(*probe.access)) {
        if (address == 0) continue;
        progress.betweenBlocks();
        if (const std::optional<EepromBlock> block = readBlock(pipe, *probe.access, address)) {
            probe.blocks[address] = *block;
        }
    }
    return probe;
}
