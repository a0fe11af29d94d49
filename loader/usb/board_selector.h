#pragma once

#include <string>
#include <vector>

#include "usb/attached_device.h"

// A device that vantrel can serve: a board of its table, or an FX2-family chip at its default
// ids that the table does not name.
struct ServiceableBoard {
    AttachedDevice device;
    // The table's name, or NOT_IN_TABLE.
    const char* description;
    bool in_table;
};

extern const char* const NOT_IN_TABLE;

// The serviceable ones among `devices`, in their order.
std::vector<ServiceableBoard> serviceableBoards(const std::vector<AttachedDevice>& devices);

// The one board of the table among `devices`, for a run that names none: no board of the table,
// or more than one, is a VantrelError that says so, with advice (--list and -d VID:PID; the
// boards by port path). Boards outside the table do not count.
ServiceableBoard theBoardOfTheTable(const std::vector<AttachedDevice>& devices);

// What a run that found no board to serve advises.
extern const char* const NO_BOARD_ADVICE;

// Which board the user chose with -d: a port path ("1-4.2"), BUS:ADDR in decimal ("1:5") or
// VID:PID in four hex digits each ("04B4:8613").
class BoardSelector {
public:
    // Refuses any other text with a VantrelError.
    explicit BoardSelector(const std::string& text);

    // The one device selected among `devices`. A port path or BUS:ADDR must name a serviceable
    // board; VID:PID may name any device, which is then served as an FX2. No match, several
    // matches or a device that cannot be served is a VantrelError that says so.
    ServiceableBoard choose(const std::vector<AttachedDevice>& devices) const;

    // The text it was made from.
    const std::string& text() const { return text_; }

private:
    enum class Kind { PortPath, BusAddress, Ids };
    bool selects(const AttachedDevice& device) const;
    std::string where() const;

    std::string text_;
    Kind kind;
    unsigned first = 0;
    unsigned second = 0;
};
