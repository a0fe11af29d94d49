#pragma once

#include <string>
#include <vector>

namespace fx2sim {

struct Uevent {
    // "add" or "remove".
    std::string action;
    // The device's path under /sys, e.g. "/devices/1-2".
    std::string devpath;
    std::string subsystem;
    std::string devtype;
    // "NAME=value" each, as udev adds them (DEVNAME, BUSNUM, ...).
    std::vector<std::string> properties;
};

// Tells the processes under the testbed that a device came or went, as udev's monitor does, so
// that libusb's hotplug handling (and with it libusb_get_device_list) sees it. The preload
// library turns each uevent netlink socket such a process opens into a Unix socket named
// event<fd> in the testbed's root (event<fd>-<pid> once renamed by sim/preload), and hands what
// arrives there on as from udev; the message goes to each of them in libudev's own format. umockdev's own
// sender would look the device up in /sys, which is the testbed's only for a process under the preload
// library, and fx2sim is not.
class UeventSender {
public:
    explicit UeventSender(std::string root_dir) : root_dir_(std::move(root_dir)) {}

    // A process that no longer listens is skipped. One that has not read for a second misses the
    // event, with a line on standard error, as does one that cannot be reached otherwise.
    void send(const Uevent& event);

private:
    std::string root_dir_;
    unsigned long long sequence_number_ = 0;
};

}  // namespace fx2sim
