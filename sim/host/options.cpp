#include "host/options.h"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <string_view>
#include <utility>

#include "fx2/fx2_chip.h"
#include "host/usb_port.h"

namespace fx2sim {

namespace {

constexpr std::array<std::pair<std::string_view, int>, 9> ERRNO_NAMES{{
    {"EACCES", EACCES},
    {"EBUSY", EBUSY},
    {"EINVAL", EINVAL},
    {"EIO", EIO},
    {"ENODEV", ENODEV},
    {"ENOENT", ENOENT},
    {"ENOMEM", ENOMEM},
    {"EPERM", EPERM},
    {"EPROTO", EPROTO},
}};

template <typename T>
std::optional<T> parseNumber(std::string_view text, int base) {
    T value{};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<std::uint16_t> parseHex16(std::string_view text) {
    if (text.size() > 4) return std::nullopt;
    return parseNumber<std::uint16_t>(text, 16);
}

std::pair<std::uint16_t, std::uint16_t> parseUsbId(std::string_view text) {
    const auto colon = text.find(':');
    if (colon != std::string_view::npos) {
        auto vid = parseHex16(text.substr(0, colon));
        auto pid = parseHex16(text.substr(colon + 1));
        if (vid && pid) return {*vid, *pid};
    }
    throw OptionError("--board wants VID:PID in hex, e.g. 04B4:8613, not '" + std::string(text) + "'");
}

int parseErrno(const std::string& option, std::string_view text) {
    for (const auto& [name, value] : ERRNO_NAMES) {
        if (name == text) return value;
    }
    throw OptionError(option + ": unknown errno name '" + std::string(text) + "'");
}

// Only these two can be shown through the device node itself, whoever runs the command.
int parseOpenErrno(std::string_view text) {
    if (text == "EACCES") return EACCES;
    if (text == "ENXIO") return ENXIO;
    throw OptionError("--fail-open wants EACCES or ENXIO, not '" + std::string(text) + "'");
}

InjectedFailure parseFailure(std::string_view text) {
    const auto colon = text.find(':');
    const auto number = parseNumber<unsigned>(text.substr(0, colon), 10);
    if (colon != std::string_view::npos && number && *number > 0) {
        const std::string_view kind = text.substr(colon + 1);
        if (kind == "timeout") return {*number, TransferResult::Timeout};
        if (kind == "stall") return {*number, TransferResult::Stall};
        if (kind == "short") return {*number, TransferResult::Short};
        if (kind == "unplug") return {*number, TransferResult::Unplugged};
    }
    throw OptionError("--fail-at wants N:timeout, N:stall, N:short or N:unplug with N from 1, not '" +
                      std::string(text) + "'");
}

constexpr unsigned MAX_WRITE_CYCLE_MS = 1000;

unsigned parseWriteCycle(std::string_view text) {
    const auto value = parseNumber<unsigned>(text, 10);
    if (!value || *value > MAX_WRITE_CYCLE_MS) {
        throw OptionError("--write-cycle-ms wants milliseconds from 0 to " +
                          std::to_string(MAX_WRITE_CYCLE_MS) + ", not '" + std::string(text) + "'");
    }
    return *value;
}

constexpr unsigned MAX_ARRIVAL_MS = 3600000;

unsigned parseArrival(std::string_view text) {
    const auto value = parseNumber<unsigned>(text, 10);
    if (!value || *value > MAX_ARRIVAL_MS) {
        throw OptionError("--arrive-after wants milliseconds from 0 to " + std::to_string(MAX_ARRIVAL_MS) +
                          ", not '" + std::string(text) + "'");
    }
    return *value;
}

std::string parsePort(std::string_view text) {
    if (!UsbPort::parse(text)) {
        throw OptionError(
            "--port wants a port path such as 1-2 or 1-4.2 (bus 1 to 255, ports 1 to 31, "
            "at most 7 deep), not '" +
            std::string(text) + "'");
    }
    return std::string(text);
}

// Every board gets a port. Two boards on one port, or a board on a port behind another board's,
// cannot be wired.
void assignPorts(std::vector<BoardConfig>& boards) {
    auto number = [](std::size_t index) { return std::to_string(index + 1); };
    for (std::size_t i = 0; i < boards.size(); ++i) {
        if (boards[i].port.empty()) boards[i].port = "1-" + number(i);
    }
    for (std::size_t i = 0; i < boards.size(); ++i) {
        const std::vector<UsbPort> hubs = UsbPort::parse(boards[i].port)->hubs();
        for (std::size_t j = 0; j < boards.size(); ++j) {
            if (j > i && boards[j].port == boards[i].port) {
                throw OptionError("boards " + number(i) + " and " + number(j) + " are both on port " +
                                  boards[i].port);
            }
            for (const UsbPort& hub : hubs) {
                if (boards[j].port == hub.name()) {
                    throw OptionError("board " + number(i) + " on port " + boards[i].port +
                                      " would be behind board " + number(j) + " on port " + boards[j].port +
                                      ", which is no hub");
                }
            }
        }
    }
}

AddressPins parseAddressPins(std::string_view text) {
    if (text == "ignored") return AddressPins::Ignored;
    if (text == "decoded") return AddressPins::Decoded;
    throw OptionError("--eeprom-address-pins wants ignored or decoded, not '" + std::string(text) + "'");
}

bool parseCpu(std::string_view text) {
    if (text == "8051") return true;
    if (text == "model") return false;
    throw OptionError("--cpu wants 8051 or model, not '" + std::string(text) + "'");
}

// Hands out the arguments one by one; "--name=value" counts as "--name" followed by "value".
class ArgumentReader {
public:
    explicit ArgumentReader(const std::vector<std::string>& args) : args_(args) {}

    bool done() const { return next_ == args_.size() && !attached_value_; }
    std::string take() {
        std::string arg = args_[next_++];
        const auto equals = arg.find('=');
        if (arg.starts_with("--") && equals != std::string::npos) {
            attached_value_ = arg.substr(equals + 1);
            arg.resize(equals);
        }
        return arg;
    }
    std::string valueOf(const std::string& option) {
        if (attached_value_) return *std::exchange(attached_value_, std::nullopt);
        if (next_ == args_.size()) throw OptionError(option + " needs a value");
        return args_[next_++];
    }
    // An option that takes no value must not be given one.
    void noValueFor(const std::string& option) const {
        if (attached_value_) throw OptionError(option + " takes no value");
    }
    std::vector<std::string> rest() {
        return {args_.begin() + static_cast<std::ptrdiff_t>(next_), args_.end()};
    }

private:
    const std::vector<std::string>& args_;
    std::size_t next_ = 0;
    std::optional<std::string> attached_value_;
};

enum class CommandWanted { Yes, No };

SimOptions parse(const std::vector<std::string>& args, CommandWanted wanted) {
    SimOptions options;
    ArgumentReader reader(args);
    auto current_board = [&options]() -> BoardConfig& {
        if (options.boards.empty()) options.boards.emplace_back();
        return options.boards.back();
    };

    bool saw_separator = false;
    bool runs_firmware = true;
    // Boards, by index, that were given --eeprom-address-pins.
    std::vector<std::size_t> pins_given;
    while (!reader.done()) {
        const std::string option = reader.take();
        if (option == "--" && wanted == CommandWanted::Yes) {
            saw_separator = true;
            break;
        }
        if (option == "--board") {
            BoardConfig board;
            std::tie(board.vid, board.pid) = parseUsbId(reader.valueOf(option));
            options.boards.push_back(board);
        } else if (option == "--eeprom-type") {
            const std::string name = reader.valueOf(option);
            const EepromPart* part = findEepromPart(name);
            if (part == nullptr) throw OptionError("--eeprom-type: unknown EEPROM type '" + name + "'");
            current_board().eeprom_part = part;
        } else if (option == "--eeprom-address-pins") {
            current_board().address_pins = parseAddressPins(reader.valueOf(option));
            pins_given.push_back(options.boards.size() - 1);
        } else if (option == "--eeprom") {
            current_board().eeprom_file = reader.valueOf(option);
        } else if (option == "--config") {
            const std::string text = reader.valueOf(option);
            const auto value = parseNumber<unsigned>(text, 10);
            if (!value || *value > 255)
                throw OptionError("--config wants a number from 0 to 255, not '" + text + "'");
            current_board().configuration = static_cast<int>(*value);
        } else if (option == "--fail-open") {
            current_board().open_errno = parseOpenErrno(reader.valueOf(option));
        } else if (option == "--fail-get-config") {
            reader.noValueFor(option);
            current_board().configuration_attribute_missing = true;
        } else if (option == "--fail-set-config") {
            current_board().set_configuration_errno = parseErrno(option, reader.valueOf(option));
        } else if (option == "--fail-claim") {
            current_board().claim_errno = parseErrno(option, reader.valueOf(option));
        } else if (option == "--fail-at") {
            current_board().failure = parseFailure(reader.valueOf(option));
        } else if (option == "--ram-readback-differs") {
            const std::string text = reader.valueOf(option);
            const auto address = parseHex16(text);
            if (!address || *address >= Fx2Chip::RAM_SIZE) {
                throw OptionError("--ram-readback-differs wants a RAM address from 0 to 3FFF in hex, not '" +
                                  text + "'");
            }
            current_board().corrupted_readback_address = address;
        } else if (option == "--eeprom-writes-ignored") {
            reader.noValueFor(option);
            current_board().eeprom_writes_ignored = true;
        } else if (option == "--no-eeprom") {
            reader.noValueFor(option);
            current_board().eeprom_present = false;
        } else if (option == "--boot-without-eeprom") {
            reader.noValueFor(option);
            current_board().eeprom_at_boot = false;
        } else if (option == "--write-cycle-ms") {
            current_board().write_cycle_ms = parseWriteCycle(reader.valueOf(option));
        } else if (option == "--port") {
            current_board().port = parsePort(reader.valueOf(option));
        } else if (option == "--unplugged") {
            reader.noValueFor(option);
            current_board().plugged_at_start = false;
        } else if (option == "--arrive-after") {
            BoardConfig& board = current_board();
            board.arrive_after_ms = parseArrival(reader.valueOf(option));
            board.plugged_at_start = false;
        } else if (option == "--control") {
            options.control_fifo = reader.valueOf(option);
        } else if (option == "--cpu") {
            runs_firmware = parseCpu(reader.valueOf(option));
        } else if (option == "--log") {
            options.log_file = reader.valueOf(option);
        } else if (option == "--trace") {
            options.trace_file = reader.valueOf(option);
        } else if (!option.starts_with('-') && wanted == CommandWanted::Yes) {
            throw OptionError("missing '--' before the command '" + option + "'");
        } else {
            throw OptionError("unknown option '" + option + "'");
        }
    }
    if (wanted == CommandWanted::Yes) {
        if (!saw_separator) throw OptionError("missing '--' before the command to run");
        options.command = reader.rest();
        if (options.command.empty()) throw OptionError("no command given after '--'");
    }
    if (options.boards.empty()) options.boards.emplace_back();
    for (const std::size_t index : pins_given) {
        const EepromPart& part = *options.boards[index].eeprom_part;
        if (part.hasTwoByteAddress()) {
            throw OptionError(
                "--eeprom-address-pins is for the parts with a one-byte word address "
                "(24LC01 24LC02 24LC04 24LC08 24LC16), not for the " +
                std::string(part.name));
        }
    }
    for (BoardConfig& board : options.boards) {
        if (!board.eeprom_present && board.eeprom_file) {
            throw OptionError("--no-eeprom leaves no EEPROM for --eeprom '" + board.eeprom_file->string() +
                              "'");
        }
        board.runs_firmware = runs_firmware;
    }
    assignPorts(options.boards);
    return options;
}

}  // namespace

SimOptions parseOptions(const std::vector<std::string>& args) {
    return parse(args, CommandWanted::Yes);
}

SimOptions parseBoardOptions(const std::vector<std::string>& args) {
    return parse(args, CommandWanted::No);
}

bool answeredHelpOrVersion(const std::vector<std::string>& args, const char* usage, const char* program,
                           const char* version) {
    if (args.size() != 1) return false;
    if (args[0] == "--help") {
        std::fputs(usage, stdout);
        return true;
    }
    if (args[0] == "--version") {
        std::printf("%s %s\n", program, version);
        return true;
    }
    return false;
}

}  // namespace fx2sim
