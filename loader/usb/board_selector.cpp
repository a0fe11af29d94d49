#include "usb/board_selector.h"

#include <cstdio>
#include <optional>
#include <regex>

#include "error/vantrel_error.h"
#include "fx2/usb_ids.h"

const char* const NOT_IN_TABLE = "not in the table";

namespace {

// What the user reads to tell the matches apart.
std::string describe(const AttachedDevice& device) {
    return device.port_path + " (bus " + std::to_string(device.bus) + " address " +
           std::to_string(device.address) + ", " + device.ids() + ")";
}

std::optional<ServiceableBoard> serviceable(const AttachedDevice& device) {
    if (device.isHub()) {
        return std::nullopt;
    }
    if (const UsbId* row = findUsbId(usbIds, device.vid, device.pid)) {
        return ServiceableBoard{device, row->description, true};
    }
    if (findUsbId(fx2DefaultIds, device.vid, device.pid) != nullptr) {
        return ServiceableBoard{device, NOT_IN_TABLE, false};
    }
    return std::nullopt;
}

}  // namespace

std::vector<ServiceableBoard> serviceableBoards(const std::vector<AttachedDevice>& devices) {
    std::vector<ServiceableBoard> boards;
    for (const AttachedDevice& device : devices) {
        if (auto board = serviceable(device)) {
            boards.push_back(std::move(*board));
        }
    }
    return boards;
}

const char* const NO_BOARD_ADVICE =
    "Hint: 'vantrel --list' shows the boards attached; a board whose EEPROM gave it ids outside the table "
    "is reached with -d VID:PID";

ServiceableBoard theBoardOfTheTable(const std::vector<AttachedDevice>& devices) {
    std::vector<ServiceableBoard> boards;
    for (const AttachedDevice& device : devices) {
        if (const UsbId* row = findUsbId(usbIds, device.vid, device.pid)) {
            boards.push_back({device, row->description, true});
        }
    }
    if (boards.empty()) {
        VantrelError error(ErrorKind::NoBoard, "No devices found");
        error.setAdvice(NO_BOARD_ADVICE);
        throw error;
    }
    if (boards.size() > 1) {
        VantrelError error(ErrorKind::NoBoard, "Too many devices found");
        std::string advice = "Hint: choose one with -d and its port path:";
        for (const ServiceableBoard& board : boards) {
            advice +=
                "\n    " + board.device.port_path + "  " + board.device.ids() + "  " + board.description;
        }
        error.setAdvice(advice);
        throw error;
    }
    return boards.front();
}

BoardSelector::BoardSelector(const std::string& text) : text_(text) {
    static const std::regex port_path(R"([0-9]{1,3}-[0-9]{1,2}(\.[0-9]{1,2}){0,6})");
    static const std::regex bus_address(R"(([0-9]{1,3}):([0-9]{1,3}))");
    static const std::regex ids(R"(([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4}))");
    std::smatch match;
    if (std::regex_match(text, port_path)) {
        kind = Kind::PortPath;
    } else if (std::regex_match(text, match, ids)) {
        kind = Kind::Ids;
        first = std::stoul(match[1], nullptr, 16);
        second = std::stoul(match[2], nullptr, 16);
    } else if (std::regex_match(text, match, bus_address)) {
        kind = Kind::BusAddress;
        first = std::stoul(match[1]);
        second = std::stoul(match[2]);
    } else {
        VantrelError error(ErrorKind::CommandLine, "Unknown board '%s'", text.c_str());
        error.setAdvice(
            "Hint: -d takes a port path (1-4.2), BUS:ADDR in decimal (1:5) or VID:PID in hex (04B4:8613)");
        throw error;
    }
}

bool BoardSelector::selects(const AttachedDevice& device) const {
    switch (kind) {
        case Kind::PortPath:
            return device.port_path == text_;
        case Kind::BusAddress:
            return device.bus == first && device.address == second;
        case Kind::Ids:
            return device.vid == first && device.pid == second;
    }
    return false;
}

std::string BoardSelector::where() const {
    switch (kind) {
        case Kind::PortPath:
            return "at port " + text_;
        case Kind::BusAddress:
            return "at bus " + std::to_string(first) + " address " + std::to_string(second);
        case Kind::Ids:
            break;
    }
    return "with ids " + text_;
}

ServiceableBoard BoardSelector::choose(const std::vector<AttachedDevice>& devices) const {
    std::vector<const AttachedDevice*> matches;
    for (const AttachedDevice& device : devices) {
        if (selects(device)) {
            matches.push_back(&device);
        }
    }
    if (matches.empty()) {
        throw VantrelError(ErrorKind::NoBoard, "No device found %s", where().c_str());
    }
    if (matches.size() > 1) {
        VantrelError error(ErrorKind::NoBoard, "Several devices found %s", where().c_str());
        std::string choices = "Hint: choose one by its port path:";
        for (const AttachedDevice* device : matches) {
            choices += "\n    " + describe(*device);
        }
        error.setAdvice(choices);
        throw error;
    }
    const AttachedDevice& device = *matches.front();
    if (device.isHub()) {
        // Served as a board, its driver would be unbound and every board behind it cut off.
        VantrelError error =
            kind == Kind::Ids
                ? VantrelError(ErrorKind::NoBoard, "The device %s is a hub, not a board", where().c_str())
                : VantrelError(ErrorKind::NoBoard, "The device %s is a hub (%s), not a board",
                               where().c_str(), device.ids().c_str());
        error.setAdvice(
            "Hint: the boards behind a hub have port paths of their own; vantrel --list shows them");
        throw error;
    }
    if (auto board = serviceable(device)) {
        return *board;
    }
    if (kind != Kind::Ids) {
        VantrelError error(ErrorKind::NoBoard, "The device %s is %s, not a board of the table",
                           where().c_str(), device.ids().c_str());
        error.setAdvice("Hint: choose it by -d " + device.ids() + " to serve it as an FX2 all the same");
        throw error;
    }
    return {device, NOT_IN_TABLE, false};
}
