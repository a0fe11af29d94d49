// A small libusb client for the simulator's tests: it opens a board the way a real tool
// does and prints what every step answered, one line each.
//
//   usb_probe list
//   usb_probe watch [say:PATH:TEXT | seen:N]...
//   usb_probe VID:PID [STEP]...
//
// Numbers are hex. "list" prints "VVVV:PPPP bus B device D port P" per device, P being the port
// path that libusb's port numbers give ("1-4.2"). "watch" looks at libusb's device list ten
// times a second, as a tool that waits for boards would, and prints "arrived P bus B device D
// VVVV:PPPP" or "left P bus B device D" for each change, the devices there at the start being
// arrivals too; seen:N waits (up to 20 s) until N such lines are out.
//
// Opening a board prints "config N" (as read before setting configuration 1 when needed) and
// "claim <result>"; then the steps run:
//   in:REQ:VALUE:LENGTH, out:REQ:VALUE:HEXDATA  a vendor request; prints "<libusb result> <data>",
//       the result being the byte count or the error name and the data what an IN request returned
//   load:FILE      holds the CPU, writes the binary image into RAM from 0 through request A0,
//                  up to its last byte that is not 0xFF padding, and starts the CPU; prints
//                  "load OK" or the first failure's error name
//   submit:in:REQ:VALUE:LENGTH  starts the request without waiting for it (20 s timeout)
//   reap           waits for it and prints its status name and the data
//   reopen         closes the board, waits (up to 20 s) until a board with its ids arrives at its
//                  port with another address, opens that one and prints "reopened P bus B device D"
//   say:PATH:TEXT  appends TEXT and a newline to PATH (a control FIFO)
//   touch:PATH, await:PATH  create a file, wait (up to 20 s) until one exists: two probes use
//                  them to meet while one of them holds the board
#include <libusb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

constexpr unsigned TIMEOUT_MS = 500;
constexpr unsigned PENDING_TIMEOUT_MS = 20000;
constexpr auto PATIENCE = std::chrono::seconds(20);
constexpr auto POLL_INTERVAL = std::chrono::milliseconds(100);
constexpr std::uint8_t FIRMWARE_LOAD = 0xA0;
constexpr std::uint16_t CPUCS = 0xE600;
constexpr std::size_t LOAD_CHUNK = 64;

std::vector<std::string> split(const std::string& text, char separator,
                               std::size_t most = std::string::npos) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t at; parts.size() + 1 < most && (at = text.find(separator, start)) != std::string::npos;
         start = at + 1) {
        parts.push_back(text.substr(start, at - start));
    }
    parts.push_back(text.substr(start));
    return parts;
}

unsigned hex(const std::string& text) {
    return static_cast<unsigned>(std::stoul(text, nullptr, 16));
}

std::string result(int rc) {
    return rc < 0 ? libusb_error_name(rc) : std::to_string(rc);
}

std::string hexBytes(const unsigned char* data, int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        char byte[3];
        std::snprintf(byte, sizeof byte, "%02X", data[i]);
        text += byte;
    }
    return text;
}

[[noreturn]] void badStep(const std::string& step) {
    std::fprintf(stderr, "bad step '%s'\n", step.c_str());
    std::exit(2);
}

std::string portPath(libusb_device* device) {
    std::uint8_t ports[7];
    const int depth = libusb_get_port_numbers(device, ports, sizeof ports);
    std::string text = std::to_string(libusb_get_bus_number(device));
    for (int i = 0; i < depth; ++i) text += (i == 0 ? "-" : ".") + std::to_string(ports[i]);
    return text;
}

struct SeenDevice {
    std::string port;
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
};

using Address = std::pair<unsigned, unsigned>;  // bus, device address

std::map<Address, SeenDevice> attachedDevices(libusb_context* context) {
    std::map<Address, SeenDevice> devices;
    libusb_device** list = nullptr;
    const ssize_t count = libusb_get_device_list(context, &list);
    for (ssize_t i = 0; i < count; ++i) {
        libusb_device_descriptor descriptor{};
        if (libusb_get_device_descriptor(list[i], &descriptor) != 0) continue;
        devices[{libusb_get_bus_number(list[i]), libusb_get_device_address(list[i])}] = {
            portPath(list[i]), descriptor.idVendor, descriptor.idProduct};
    }
    if (count >= 0) libusb_free_device_list(list, 1);
    return devices;
}

int listDevices(libusb_context* context) {
    for (const auto& [address, device] : attachedDevices(context)) {
        std::printf("%04X:%04X bus %u device %u port %s\n", device.vid, device.pid, address.first,
                    address.second, device.port.c_str());
    }
    return 0;
}

void say(const std::string& step) {
    const std::vector<std::string> fields = split(step, ':', 3);
    if (fields.size() != 3) badStep(step);
    std::ofstream(fields[1], std::ios::app) << fields[2] << '\n';
}

int watchDevices(libusb_context* context, const std::vector<std::string>& steps) {
    std::map<Address, SeenDevice> known;
    unsigned changes = 0;
    auto look = [&] {
        const std::map<Address, SeenDevice> now = attachedDevices(context);
        for (const auto& [address, device] : known) {
            if (now.contains(address)) continue;
            std::printf("left %s bus %u device %u\n", device.port.c_str(), address.first, address.second);
            ++changes;
        }
        for (const auto& [address, device] : now) {
            if (known.contains(address)) continue;
            std::printf("arrived %s bus %u device %u %04X:%04X\n", device.port.c_str(), address.first,
                        address.second, device.vid, device.pid);
            ++changes;
        }
        std::fflush(stdout);
        known = now;
    };
    look();
    for (const std::string& step : steps) {
        if (step.starts_with("say:")) {
            say(step);
        } else if (step.starts_with("seen:")) {
            const unsigned wanted = static_cast<unsigned>(std::stoul(step.substr(5)));
            const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
            while (changes < wanted) {
                if (std::chrono::steady_clock::now() > deadline) return std::printf("timeout\n"), 1;
                std::this_thread::sleep_for(POLL_INTERVAL);
                look();
            }
        } else {
            badStep(step);
        }
    }
    return 0;
}

// One request started by submit and not yet reaped.
struct Pending {
    libusb_transfer* transfer = nullptr;
    std::vector<unsigned char> buffer;
    int done = 0;
};

struct Session {
    libusb_context* context = nullptr;
    std::uint16_t vid = 0;
    std::uint16_t pid = 0;
    libusb_device_handle* handle = nullptr;
    Pending pending;
};

// Prints "config N" and "claim <result>"; returns the claim's result.
int configureAndClaim(libusb_device_handle* handle) {
    libusb_set_auto_detach_kernel_driver(handle, 1);
    int configuration = -1;
    int rc = libusb_get_configuration(handle, &configuration);
    std::printf("config %s\n", rc == 0 ? std::to_string(configuration).c_str() : libusb_error_name(rc));
    if (rc == 0 && configuration != 1) rc = libusb_set_configuration(handle, 1);
    if (rc == 0) rc = libusb_claim_interface(handle, 0);
    std::printf("claim %s\n", rc == 0 ? "OK" : libusb_error_name(rc));
    return rc;
}

int controlTransfer(libusb_device_handle* handle, bool in, std::uint8_t request, std::uint16_t value,
                    std::vector<unsigned char>& data) {
    return libusb_control_transfer(handle, in ? 0xC0 : 0x40, request, value, 0, data.data(),
                                   static_cast<std::uint16_t>(data.size()), TIMEOUT_MS);
}

void load(libusb_device_handle* handle, const std::string& file) {
    std::ifstream stream(file, std::ios::binary);
    std::vector<unsigned char> image{std::istreambuf_iterator<char>(stream), {}};
    while (!image.empty() && image.back() == 0xFF) image.pop_back();
    std::vector<unsigned char> hold{1};
    std::vector<unsigned char> release{0};
    int rc = controlTransfer(handle, false, FIRMWARE_LOAD, CPUCS, hold);
    for (std::size_t at = 0; rc >= 0 && at < image.size(); at += LOAD_CHUNK) {
        std::vector<unsigned char> chunk(
            image.begin() + static_cast<std::ptrdiff_t>(at),
            image.begin() + static_cast<std::ptrdiff_t>(std::min(at + LOAD_CHUNK, image.size())));
        rc = controlTransfer(handle, false, FIRMWARE_LOAD, static_cast<std::uint16_t>(at), chunk);
    }
    if (rc >= 0) rc = controlTransfer(handle, false, FIRMWARE_LOAD, CPUCS, release);
    std::printf("load %s\n", image.empty() ? "EMPTY" : rc >= 0 ? "OK" : libusb_error_name(rc));
}

void LIBUSB_CALL pendingDone(libusb_transfer* transfer) {
    static_cast<Pending*>(transfer->user_data)->done = 1;
}

void submit(Session& session, const std::vector<std::string>& fields) {
    Pending& pending = session.pending;
    const auto length = static_cast<std::uint16_t>(hex(fields[4]));
    pending.buffer.assign(LIBUSB_CONTROL_SETUP_SIZE + length, 0);
    libusb_fill_control_setup(pending.buffer.data(), 0xC0, static_cast<std::uint8_t>(hex(fields[2])),
                              static_cast<std::uint16_t>(hex(fields[3])), 0, length);
    pending.transfer = libusb_alloc_transfer(0);
    pending.done = 0;
    libusb_fill_control_transfer(pending.transfer, session.handle, pending.buffer.data(), pendingDone,
                                 &pending, PENDING_TIMEOUT_MS);
    const int rc = libusb_submit_transfer(pending.transfer);
    if (rc != 0) {
        std::printf("submit %s\n", libusb_error_name(rc));
        libusb_free_transfer(pending.transfer);
        pending.transfer = nullptr;
    }
}

void reap(Session& session) {
    Pending& pending = session.pending;
    if (pending.transfer == nullptr) badStep("reap");
    while (!pending.done) libusb_handle_events_completed(session.context, &pending.done);
    libusb_transfer* transfer = pending.transfer;
    std::printf("%s %s\n", libusb_error_name(transfer->status),
                hexBytes(libusb_control_transfer_get_data(transfer), transfer->actual_length).c_str());
    libusb_free_transfer(transfer);
    pending.transfer = nullptr;
}

bool reopen(Session& session) {
    libusb_device* old_device = libusb_get_device(session.handle);
    const std::string port = portPath(old_device);
    const Address old_address{libusb_get_bus_number(old_device), libusb_get_device_address(old_device)};
    libusb_close(session.handle);
    session.handle = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (std::chrono::steady_clock::now() < deadline) {
        libusb_device** list = nullptr;
        const ssize_t count = libusb_get_device_list(session.context, &list);
        for (ssize_t i = 0; i < count && session.handle == nullptr; ++i) {
            libusb_device_descriptor descriptor{};
            const Address address{libusb_get_bus_number(list[i]), libusb_get_device_address(list[i])};
            if (libusb_get_device_descriptor(list[i], &descriptor) != 0 ||
                descriptor.idVendor != session.vid || descriptor.idProduct != session.pid ||
                portPath(list[i]) != port || address == old_address) {
                continue;
            }
            const int rc = libusb_open(list[i], &session.handle);
            if (rc != 0) std::printf("reopen %s\n", libusb_error_name(rc));
            if (rc == 0)
                std::printf("reopened %s bus %u device %u\n", port.c_str(), address.first, address.second);
        }
        if (count >= 0) libusb_free_device_list(list, 1);
        if (session.handle != nullptr) return configureAndClaim(session.handle) == 0;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    std::printf("reopen timeout\n");
    return false;
}

// False when the board can no longer be used.
bool runStep(Session& session, const std::string& step) {
    if (step.starts_with("touch:")) {
        std::ofstream(step.substr(6)).close();
        return true;
    }
    if (step.starts_with("await:")) {
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (!std::filesystem::exists(step.substr(6)) && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    if (step.starts_with("say:")) {
        say(step);
        return true;
    }
    if (step.starts_with("load:")) {
        load(session.handle, step.substr(5));
        return true;
    }
    if (step == "reap") {
        reap(session);
        return true;
    }
    if (step == "reopen") return reopen(session);
    const std::vector<std::string> fields = split(step, ':');
    if (fields.size() == 5 && fields[0] == "submit" && fields[1] == "in") {
        submit(session, fields);
        return true;
    }
    if (fields.size() != 4 || (fields[0] != "in" && fields[0] != "out")) badStep(step);
    const auto request = static_cast<std::uint8_t>(hex(fields[1]));
    const auto value = static_cast<std::uint16_t>(hex(fields[2]));
    if (fields[0] == "in") {
        std::vector<unsigned char> data(hex(fields[3]));
        const int rc = controlTransfer(session.handle, true, request, value, data);
        std::printf("%s %s\n", result(rc).c_str(), hexBytes(data.data(), rc).c_str());
    } else {
        std::vector<unsigned char> data;
        for (std::size_t i = 0; i + 1 < fields[3].size(); i += 2) {
            data.push_back(static_cast<unsigned char>(hex(fields[3].substr(i, 2))));
        }
        std::printf("%s\n", result(controlTransfer(session.handle, false, request, value, data)).c_str());
    }
    return true;
}

int probeBoard(libusb_context* context, const std::vector<std::string>& args) {
    const std::vector<std::string> id = split(args[0], ':');
    Session session;
    session.context = context;
    session.vid = static_cast<std::uint16_t>(hex(id.at(0)));
    session.pid = static_cast<std::uint16_t>(hex(id.at(1)));
    session.handle = libusb_open_device_with_vid_pid(context, session.vid, session.pid);
    if (session.handle == nullptr) return std::printf("open failed\n"), 1;
    bool usable = configureAndClaim(session.handle) == 0;
    const bool claimed = usable;
    for (std::size_t i = 1; usable && i < args.size(); ++i) usable = runStep(session, args[i]);
    if (session.handle != nullptr) libusb_close(session.handle);
    return claimed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty())
        return std::fprintf(stderr, "usage: usb_probe list | watch [STEP]... | VID:PID [STEP]...\n"), 2;
    libusb_context* context = nullptr;
    if (const int rc = libusb_init(&context); rc != 0)
        return std::printf("init %s\n", libusb_error_name(rc)), 1;
    int status;
    if (args[0] == "list") {
        status = listDevices(context);
    } else if (args[0] == "watch") {
        status = watchDevices(context, {args.begin() + 1, args.end()});
    } else {
        status = probeBoard(context, args);
    }
    std::fflush(stdout);
    libusb_exit(context);
    return status;
}
