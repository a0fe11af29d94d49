#include "host/testbed.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <stdexcept>

#include "host/usb_descriptors.h"

namespace fx2sim {

namespace {

std::string hex4(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%04x\n", value);
    return text;
}

// The kernel leaves the attribute empty while the device is unconfigured.
std::string configurationAttribute(int configuration) {
    return configuration == 0 ? std::string() : std::to_string(configuration) + "\n";
}

void bindSocketAt(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    if (text.size() >= sizeof address.sun_path) throw std::runtime_error("path too long: " + text);
    text.copy(address.sun_path, text.size());
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    const bool bound = fd >= 0 && bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    // The socket file stays when the socket closes; nobody ever connects to it.
    if (fd >= 0) close(fd);
    if (!bound) throw std::runtime_error("cannot create " + text);
}

std::string threeDigits(unsigned number) {
    char text[8];
    std::snprintf(text, sizeof text, "%03u", number);
    return text;
}

}  // namespace

void Testbed::createDeviceNode(const std::string& devnode, std::optional<int> open_errno) const {
    // The preload library redirects an open of the node to the testbed's copy, which must
    // exist before it connects the descriptor to our ioctl handler; a missing copy would send
    // the open on to the host's own /dev.
    const std::filesystem::path node = root_dir_ + devnode;
    std::error_code ec;
    std::filesystem::create_directories(node.parent_path(), ec);
    if (ec) throw std::runtime_error("cannot create " + node.parent_path().string());
    if (open_errno == ENXIO) {
        // Opening a socket fails with ENXIO, as a node with no device behind it does.
        bindSocketAt(node);
    } else {
        std::ofstream(node).close();
    }
    if (open_errno == EACCES) {
        std::filesystem::permissions(node, std::filesystem::perms::none, ec);
    }
    if (ec || !std::filesystem::exists(node)) throw std::runtime_error("cannot create " + node.string());
}

Testbed::Testbed(const std::vector<BoardConfig>& boards, TransferLog& log, InstructionTrace* trace)
    : testbed_(umockdev_testbed_new()),
      root_dir_([this] {
          gchar* root = umockdev_testbed_get_root_dir(testbed_.get());
          std::string result = root;
          g_free(root);
          return result;
      }()),
      log_(log),
      uevents_(root_dir_) {
    std::lock_guard lock(mutex_);
    boards_.reserve(boards.size());
    std::set<std::string> hubs;
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const int number = static_cast<int>(i + 1);
        SimulatedBoard simulated;
        simulated.number = number;
        simulated.port = *UsbPort::parse(boards[i].port);
        simulated.board = std::make_unique<Board>(boards[i], BoardServices{number, trace, {}});
        // Hubs stay for the whole run, plugged in before any board behind them.
        for (const UsbPort& hub : simulated.port.hubs()) {
            if (hubs.insert(hub.name()).second) {
                announce(attach(hub, {HUB_VID, HUB_PID, hubDescriptors(), "1\n", std::nullopt}), "add");
            }
        }
        boards_.push_back(std::move(simulated));
    }
    for (SimulatedBoard& simulated : boards_) {
        if (simulated.board->config().plugged_at_start) plugInLocked(simulated);
    }
}

Testbed::~Testbed() {
    {
        std::lock_guard lock(mutex_);
        closing_ = true;
    }
    // Stop serving the device nodes before the boards behind them go away, then wait for the
    // transfers under way while this object still stands.
    testbed_.reset();
    for (SimulatedBoard& simulated : boards_) {
        simulated.plugged.reset();
        simulated.earlier.clear();
    }
}

Testbed::Attachment Testbed::attach(const UsbPort& port, DeviceSetup setup) {
    Attachment device;
    device.address = buses_[port.bus].take();
    const std::string busnum = std::to_string(port.bus) + "\n";
    const std::string devnum = std::to_string(device.address) + "\n";
    device.devnode = "/dev/bus/usb/" + threeDigits(port.bus) + "/" + threeDigits(device.address);
    // usbfs nodes are character devices of major 189, numbered from 0 on each bus.
    const std::string major_minor = "189:" + std::to_string((port.bus - 1) * 128 + device.address - 1) + "\n";
    const std::string bus_property = threeDigits(port.bus);
    const std::string devnum_property = threeDigits(device.address);
    gchar* syspath = umockdev_testbed_add_device(
        testbed_.get(), "usb", port.name().c_str(), nullptr,
        // sysfs attributes
        "idVendor", hex4(setup.vid).c_str(), "idProduct", hex4(setup.pid).c_str(), "busnum", busnum.c_str(),
        "devnum", devnum.c_str(), "dev", major_minor.c_str(), "speed", "480\n", "bConfigurationValue",
        setup.configuration.c_str(), "bNumConfigurations", "1\n", nullptr,
        // udev properties
        "DEVNAME", device.devnode.c_str(), "DEVTYPE", "usb_device", "BUSNUM", bus_property.c_str(), "DEVNUM",
        devnum_property.c_str(), nullptr);
    if (syspath == nullptr) throw std::runtime_error("the testbed refused the device on port " + port.name());
    device.syspath = syspath;
    g_free(syspath);
    // As the kernel sends them: the node without its /dev/.
    device.properties = {"DEVNAME=" + device.devnode.substr(5), "DEVTYPE=usb_device",
                         "BUSNUM=" + bus_property, "DEVNUM=" + devnum_property};

    createDeviceNode(device.devnode, setup.open_errno);
    umockdev_testbed_set_attribute_binary(testbed_.get(), device.syspath.c_str(), "descriptors",
                                          setup.descriptors.data(),
                                          static_cast<gint>(setup.descriptors.size()));
    return device;
}

void Testbed::announce(const Attachment& device, const char* action) {
    // The device path as sysfs names it, without /sys.
    uevents_.send({action, device.syspath.substr(4), "usb", "usb_device", device.properties});
}

bool Testbed::plugIn(int number) {
    std::lock_guard lock(mutex_);
    SimulatedBoard& simulated = boards_.at(static_cast<std::size_t>(number - 1));
    if (closing_ || simulated.plugged) return false;
    plugInLocked(simulated);
    return true;
}

void Testbed::plugInLocked(SimulatedBoard& simulated) {
    const BoardConfig& config = simulated.board->config();
    if (simulated.plugged_before) simulated.board->powerCycle();
    simulated.plugged_before = true;

    Plugging plugging;
    plugging.id = ++last_plugging_id_;
    const Enumeration found = simulated.board->enumerate();
    for (const std::string& line : found.log_lines) log_.append(line);
    if (!found.present) {
        // As the kernel logs a device that fails to enumerate; the board stays plugged in.
        std::fprintf(stderr, "fx2sim: board %d at port %s does not enumerate: %s\n", simulated.number,
                     simulated.port.name().c_str(), found.absence.c_str());
        simulated.plugged = std::move(plugging);
        return;
    }
    const std::vector<std::uint8_t> descriptors = found.firmware_descriptors.empty()
                                                      ? boardDescriptors(found.vid, found.pid, found.release)
                                                      : found.firmware_descriptors;
    Attachment& device = plugging.device.emplace(
        attach(simulated.port, {found.vid, found.pid, descriptors,
                                configurationAttribute(config.configuration), config.open_errno}));
    if (config.configuration_attribute_missing) {
        std::filesystem::remove(root_dir_ + device.syspath + "/bConfigurationValue");
    }
    const int number = simulated.number;
    const unsigned id = plugging.id;
    plugging.usbfs = std::make_unique<UsbfsDevice>(
        *simulated.board, number, log_,
        UsbfsDevice::Events{
            [this, number, id](int value) { setConfigurationAttribute(number, id, value); },
            [this, number, id] { pullOutPlugging(number, id); },
        });
    GError* error = nullptr;
    if (!umockdev_testbed_attach_ioctl(testbed_.get(), device.devnode.c_str(), plugging.usbfs->handler(),
                                       &error)) {
        std::string reason = error != nullptr ? error->message : "unknown error";
        g_clear_error(&error);
        throw std::runtime_error("cannot serve " + device.devnode + ": " + reason);
    }
    announce(device, "add");
    simulated.plugged = std::move(plugging);
}

bool Testbed::pullOut(int number) {
    std::lock_guard lock(mutex_);
    SimulatedBoard& simulated = boards_.at(static_cast<std::size_t>(number - 1));
    if (closing_ || !simulated.plugged) return false;
    pullOutLocked(simulated);
    return true;
}

void Testbed::pullOutPlugging(int number, unsigned plugging_id) {
    std::lock_guard lock(mutex_);
    SimulatedBoard& simulated = boards_.at(static_cast<std::size_t>(number - 1));
    if (!closing_ && simulated.plugged && simulated.plugged->id == plugging_id) pullOutLocked(simulated);
}

// In the kernel's order: the open files learn first, then the node and sysfs entry go, then
// udev tells the listeners.
void Testbed::pullOutLocked(SimulatedBoard& simulated) {
    Plugging& plugging = *simulated.plugged;
    if (plugging.device) {
        plugging.usbfs->disconnect();
        GError* error = nullptr;
        umockdev_testbed_detach_ioctl(testbed_.get(), plugging.device->devnode.c_str(), &error);
        g_clear_error(&error);
        umockdev_testbed_remove_device(testbed_.get(), plugging.device->syspath.c_str());
        announce(*plugging.device, "remove");
        buses_[simulated.port.bus].release(plugging.device->address);
        simulated.earlier.push_back(std::move(plugging.usbfs));
    }
    simulated.plugged.reset();
}

void Testbed::setConfigurationAttribute(int number, unsigned plugging_id, int configuration) {
    std::lock_guard lock(mutex_);
    const SimulatedBoard& simulated = boards_.at(static_cast<std::size_t>(number - 1));
    if (closing_ || !simulated.plugged || simulated.plugged->id != plugging_id || !simulated.plugged->device)
        return;
    umockdev_testbed_set_attribute(testbed_.get(), simulated.plugged->device->syspath.c_str(),
                                   "bConfigurationValue", configurationAttribute(configuration).c_str());
}

void Testbed::saveEeproms() const {
    std::optional<std::runtime_error> first_failure;
    for (const SimulatedBoard& simulated : boards_) {
        try {
            simulated.board->saveEeprom();
        } catch (const std::runtime_error& failure) {
            if (!first_failure) first_failure = failure;
        }
    }
    if (first_failure) throw *first_failure;
}

}  // namespace fx2sim
