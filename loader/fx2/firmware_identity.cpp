#include "fx2/firmware_identity.h"

#include <libusb.h>

#include <array>
#include <chrono>

#include "error/vantrel_error.h"
#include "fx2/requests.h"

namespace {

constexpr size_t IDENTIFY_LENGTH = 12;
constexpr uint8_t SIGNATURE[] = {0x45, 0x41};
constexpr uint8_t KNOWN_LAYOUT = 1;
constexpr uint16_t PROBE_AGAIN = 0x0001;

// What a firmware that does not know the request has always been given after its start.
constexpr std::chrono::milliseconds START_PAUSE{100};

}  // namespace

std::optional<FirmwareIdentity> identifyFirmware(ControlPipe& pipe, bool probe_again) {
    std::array<uint8_t, IDENTIFY_LENGTH> answer{};
    try {
        pipe.controlTransfer(bmREQUEST_VENDOR_IN, bREQUEST_FIRMWARE_IDENTIFY, probe_again ? PROBE_AGAIN : 0,
                             0, answer);
    } catch (const VantrelError& error) {
        if (error.usbCode() == LIBUSB_ERROR_PIPE) return std::nullopt;
        throw;
    }
    // A later layout only appends bytes, so any from the first on reads as this one.
    if (answer[0] != SIGNATURE[0] || answer[1] != SIGNATURE[1] || answer[2] < KNOWN_LAYOUT) {
        return std::nullopt;
    }
    return FirmwareIdentity{
        .layout = answer[2],
        .version_major = answer[3],
        .version_minor = answer[4],
        .boot_found_one_byte_address = (answer[5] & 0x01) != 0,
        .boot_found_two_byte_address = (answer[5] & 0x02) != 0,
        .acknowledging = answer[6],
        .probe_failed = (answer[7] & 0x01) != 0,
        .small_page_size = answer[8],
        .large_page_size = answer[9],
        .i2c_khz = answer[10] * 100u,
        .clock_choice = static_cast<ClockChoice>(answer[11]),
    };
}

void setFirmwareSettings(ControlPipe& pipe, uint8_t page_size, I2cClock clock) {
    const auto value = static_cast<uint16_t>(static_cast<unsigned>(clock) << 8 | page_size);
    pipe.controlTransfer(bmREQUEST_VENDOR_OUT, bREQUEST_FIRMWARE_IDENTIFY, value, 0, {});
}

std::optional<FirmwareIdentity> awaitFirmware(ControlPipe& pipe) {
    std::optional<FirmwareIdentity> identity;
    try {
        identity = identifyFirmware(pipe);
    } catch (const VantrelError& error) {
        // A firmware of the user's own may time out or answer short; the EEPROM requests that
        // follow show whether it works, as they always have. A board that has gone is gone.
        if (error.usbCode() == LIBUSB_ERROR_NO_DEVICE) throw;
    }
    if (!identity) pipe.settle(START_PAUSE);
    return identity;
}
