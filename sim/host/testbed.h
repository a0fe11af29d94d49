#pragma once

#include <umockdev.h>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "board/board.h"
#include "board/transfer_log.h"
#include "fx2/instruction_trace.h"
#include "host/bus_addresses.h"
#include "host/gobject_ptr.h"
#include "host/uevent_sender.h"
#include "host/usb_port.h"
#include "host/usbfs_device.h"

namespace fx2sim {

// A umockdev testbed holding the boards as USB devices, each at its port with its sysfs
// attributes and udev properties and its device node served by a UsbfsDevice, and the hubs
// that the ports lie behind. Boards come and go as on a real bus: plugging one in gives it the
// bus's next free address, and both arrival and removal are announced to the processes under
// the testbed as udev announces them. Creating it sets UMOCKDEV_DIR in this process's
// environment.
class Testbed {
public:
    // Plugs in the boards that are plugged at the start. Throws std::runtime_error when a board's
    // EEPROM file cannot be loaded or the testbed refuses a device.
    Testbed(const std::vector<BoardConfig>& boards, TransferLog& log, InstructionTrace* trace);
    ~Testbed();
    Testbed(const Testbed&) = delete;
    Testbed& operator=(const Testbed&) = delete;

    std::string rootDir() const { return root_dir_; }
    int boardCount() const { return static_cast<int>(boards_.size()); }

    // Board `number` (from 1) arrives, powered up afresh when it was plugged in before. False
    // when it is plugged in already. Safe from any thread, as is pullOut.
    bool plugIn(int number);
    // Board `number` leaves. False when it is not plugged in.
    bool pullOut(int number);

    // Saves every board's EEPROM that has a file; tries all, then throws the first failure.
    void saveEeproms() const;

private:
    // What a device shows once plugged in.
    struct DeviceSetup {
        std::uint16_t vid = 0;
        std::uint16_t pid = 0;
        std::vector<std::uint8_t> descriptors;
        // The bConfigurationValue attribute.
        std::string configuration;
        std::optional<int> open_errno;
    };
    // A device as it is while plugged in.
    struct Attachment {
        std::string syspath;
        std::string devnode;
        unsigned address = 0;
        // Its udev properties, which its uevents carry.
        std::vector<std::string> properties;
    };
    // One plugging-in of a board; a board that does not enumerate is plugged in but has no device.
    struct Plugging {
        unsigned id = 0;
        std::optional<Attachment> device;
        std::unique_ptr<UsbfsDevice> usbfs;
    };
    struct SimulatedBoard {
        int number = 0;
        UsbPort port;
        std::unique_ptr<Board> board;
        bool plugged_before = false;
        std::optional<Plugging> plugged;
        // Files opened while the board was plugged in before still reach these, and get ENODEV.
        std::vector<std::unique_ptr<UsbfsDevice>> earlier;
    };

    // All with mutex_ held.
    Attachment attach(const UsbPort& port, DeviceSetup setup);
    void announce(const Attachment& device, const char* action);
    void createDeviceNode(const std::string& devnode, std::optional<int> open_errno) const;
    void plugInLocked(SimulatedBoard& simulated);
    void pullOutLocked(SimulatedBoard& simulated);
    // Unless the plugging has ended meanwhile.
    void setConfigurationAttribute(int number, unsigned plugging_id, int configuration);
    void pullOutPlugging(int number, unsigned plugging_id);

    GObjectPtr<UMockdevTestbed> testbed_;
    const std::string root_dir_;
    TransferLog& log_;
    UeventSender uevents_;

    // Guards everything below, and the testbed's devices. boards_ keeps its size from the start.
    mutable std::mutex mutex_;
    bool closing_ = false;
    unsigned last_plugging_id_ = 0;
    std::map<unsigned, BusAddresses> buses_;
    std::vector<SimulatedBoard> boards_;
};

}  // namespace fx2sim
