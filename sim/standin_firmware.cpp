#include "standin_firmware.h"

#include <algorithm>

namespace fx2sim {

StandinFirmware::StandinFirmware(EepromModel& eeprom, bool writes_ignored)
    : eeprom_(eeprom), writes_ignored_(writes_ignored) {}

bool StandinFirmware::handleEepromRequest(const SetupPacket& setup, std::span<std::uint8_t> data) {
    if (!servesRequest(setup.request)) return false;
    const bool matches_part = setup.request == eeprom_.part().request;
    if (setup.isDeviceToHost()) {
        if (matches_part) {
            eeprom_.read(setup.value, data);
        } else {
            std::fill(data.begin(), data.end(), UNANSWERED_READ_BYTE);
        }
    } else if (matches_part && !writes_ignored_) {
        eeprom_.write(setup.value, data);
    }
    return true;
}

}  // namespace fx2sim
