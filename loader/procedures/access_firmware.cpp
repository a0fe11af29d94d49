#include "procedures/access_firmware.h"

#include "fx2/fx2_protocol.h"
#include "fx2/requests.h"
#include "image/hex_image.h"
#include "procedures/firmware_lookup.h"

std::optional<FirmwareIdentity> startAccessFirmware(ControlPipe& pipe, const RunContext& run,
                                                    ProgressSink& progress) {
    HexImage firmware_image(MAX_RAM_IMAGE_SIZE, 0xFF);
    const FirmwareFile firmware = findEepromAccessFirmware(run.folder());
    firmware_image.loadHexFile(firmware.path.c_str(), run.folder());
    if (firmware.installed) {
        run.console().print("EEPROM access firmware loaded from '%s'\n", firmware.path.c_str());
    }
    firmware_image.saveAsCSourceFile("Vend_Ax.cpp", run.folder());

    return startFirmware(pipe, {firmware_image.toArray(), firmware_image.getSize()}, progress);
}
