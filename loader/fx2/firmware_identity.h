#pragma once

#include <cstdint>
#include <optional>

#include "fx2/control_pipe.h"

// Request 0xC6 of our EEPROM access firmware (its layout is in firmware/README.md): what the
// firmware is and what it found on the board, and the host's settings for its writes. A firmware
// that does not know the request stalls it; to the host that is "not served", not an error.

// The I2C clock, as the request counts it: in steps of 100 kHz.
enum class I2cClock : uint8_t {
    Board = 0,  // the board's own choice: 400 kHz when its boot record asks for it, else 100 kHz
    Standard = 1,
    Fast = 4,
};

// What chose the clock in use.
enum class ClockChoice : uint8_t {
    Default = 0,
    BootRecord = 1,
    Host = 2,
};

struct FirmwareIdentity {
    uint8_t layout;
    uint8_t version_major;
    uint8_t version_minor;
    // What the boot loader found at power-up (I2CS.ID0, ID1): a part with a one-byte word
    // address at 0x50, one with a two-byte word address at 0x51; neither: no EEPROM.
    bool boot_found_one_byte_address;
    bool boot_found_two_byte_address;
    // Bit n: device 0x50 + n acknowledged its address.
    uint8_t acknowledging;
    // The probe ended on a bus fault; the bits of `acknowledging` from there on are 0.
    bool probe_failed;
    // Page sizes of the writes of 0xA2 and 0xA9, in bytes.
    uint8_t small_page_size;
    uint8_t large_page_size;
    unsigned i2c_khz;
    ClockChoice clock_choice;

    bool operator==(const FirmwareIdentity&) const = default;
};

// The firmware's answer, or nullopt when it does not serve the request (a stall: the pipe's
// error with libusb's LIBUSB_ERROR_PIPE, or an answer
// without the signature or of a layout this host does not know). `probe_again`: the firmware
// probes 0x50-0x57 once more before it answers; otherwise it answers without the bus.
std::optional<FirmwareIdentity> identifyFirmware(ControlPipe& pipe, bool probe_again = false);

// The page size of the firmware's writes (0: the smallest page of each kind, its default; else a
// power of two up to 128, the part's own) and the I2C clock. Only the part's own page size is
// safe: a larger one wraps inside the part's page. Throws the pipe's error when the firmware
// refuses them (a stall).
void setFirmwareSettings(ControlPipe& pipe, uint8_t page_size, I2cClock clock);

// Right after the release of the CPU: waits until the firmware serves requests. Our firmware
// answers identify as soon as it has looked at the board (a few milliseconds); the request
// itself is the wait, bounded by the transfer timeout. Whatever else the firmware makes of it (a
// stall, a timeout, a short or foreign answer), it is taken as a firmware that does not know the
// request, and the host leaves it alone for the 100 ms that such a firmware has always had; only
// a board that is gone (LIBUSB_ERROR_NO_DEVICE) ends the run with the pipe's error.
std::optional<FirmwareIdentity> awaitFirmware(ControlPipe& pipe);
