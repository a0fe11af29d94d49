#include "gadget/functionfs_endpoint0.h"

#include <endian.h>
#include <fcntl.h>
#include <linux/usb/ch9.h>
#include <linux/usb/functionfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>
#include <vector>

namespace fx2sim {

namespace {

// Longer than any host here waits for a control transfer (vantrel: 500 ms).
constexpr std::chrono::milliseconds UNANSWERED_HOLD{1000};

struct [[gnu::packed]] Descriptors {
    usb_functionfs_descs_head_v2 header;
    __le32 full_speed_count;
    __le32 high_speed_count;
    usb_interface_descriptor full_speed;
    usb_interface_descriptor high_speed;
};

struct [[gnu::packed]] Strings {
    usb_functionfs_strings_head header;
};

usb_interface_descriptor vendorInterface() {
    usb_interface_descriptor interface {};
    interface.bLength = USB_DT_INTERFACE_SIZE;
    interface.bDescriptorType = USB_DT_INTERFACE;
    interface.bInterfaceClass = USB_CLASS_VENDOR_SPEC;
    interface.bInterfaceSubClass = USB_CLASS_VENDOR_SPEC;
    interface.bInterfaceProtocol = USB_CLASS_VENDOR_SPEC;
    return interface;
}

std::runtime_error ep0Error(const char* what) {
    return std::runtime_error(std::string("FunctionFS ep0: ") + what + ": " + std::strerror(errno));
}

// The request was over before it was answered: the host sent the next one, or the gadget was
// unbound.
bool requestEnded(int error) {
    return error == EIDRM || error == ESHUTDOWN || error == ENODEV;
}

// FunctionFS answers a stall that it made with EL2HLT.
bool stalled(int error) {
    return error == EL2HLT;
}

void writeWhole(int fd, const void* data, std::size_t size, const char* what) {
    if (write(fd, data, size) != static_cast<ssize_t>(size)) throw ep0Error(what);
}

}  // namespace

FunctionFsEndpoint0::FunctionFsEndpoint0(const std::filesystem::path& functionfs_dir, Board& board,
                                         int board_number, TransferLog& log, std::function<void()> pull_out)
    : board_(board), board_number_(board_number), log_(log), pull_out_(std::move(pull_out)) {
    ep0_ = open((functionfs_dir / "ep0").c_str(), O_RDWR | O_CLOEXEC);
    if (ep0_ < 0) throw ep0Error(("cannot open " + (functionfs_dir / "ep0").string()).c_str());

    Descriptors descriptors{};
    descriptors.header.magic = htole32(FUNCTIONFS_DESCRIPTORS_MAGIC_V2);
    descriptors.header.length = htole32(sizeof descriptors);
    // ALL_CTRL_RECIP: requests to the device (the vendor requests are) come here too;
    // CONFIG0_SETUP: also while the device is not configured, as the chip answers them.
    descriptors.header.flags = htole32(FUNCTIONFS_HAS_FS_DESC | FUNCTIONFS_HAS_HS_DESC |
                                       FUNCTIONFS_ALL_CTRL_RECIP | FUNCTIONFS_CONFIG0_SETUP);
    descriptors.full_speed_count = htole32(1);
    descriptors.high_speed_count = htole32(1);
    descriptors.full_speed = vendorInterface();
    descriptors.high_speed = vendorInterface();
    Strings strings{};
    strings.header.magic = htole32(FUNCTIONFS_STRINGS_MAGIC);
    strings.header.length = htole32(sizeof strings);
    try {
        writeWhole(ep0_, &descriptors, sizeof descriptors, "descriptors refused");
        writeWhole(ep0_, &strings, sizeof strings, "strings refused");
    } catch (...) {
        close(ep0_);
        throw;
    }
}

FunctionFsEndpoint0::~FunctionFsEndpoint0() {
    close(ep0_);
}

void FunctionFsEndpoint0::serve(const std::atomic<bool>& stop) {
    usb_functionfs_event events[4];
    while (!stop) {
        const ssize_t got = read(ep0_, events, sizeof events);
        if (got < 0) {
            // EINTR: a signal, maybe the stop. EIDRM: a request ended (the host sent the next, or
            // the gadget went) before it was answered; its events follow.
            if (errno == EINTR || errno == EIDRM) continue;
            throw ep0Error("cannot read events");
        }
        for (std::size_t i = 0; i < static_cast<std::size_t>(got) / sizeof events[0]; ++i) {
            switch (events[i].type) {
                case FUNCTIONFS_BIND:
                    // Plugged in again, the board starts as from power-up.
                    if (bound_before_) board_.powerCycle();
                    bound_before_ = true;
                    break;
                case FUNCTIONFS_ENABLE:
                    // The host set the configuration (the kernel does so at enumeration).
                    log_.append(formatSetConfigurationLine(board_.now(), board_number_, 1));
                    break;
                case FUNCTIONFS_SETUP: {
                    const usb_ctrlrequest& request = events[i].u.setup;
                    SetupPacket setup;
                    setup.request_type = request.bRequestType;
                    setup.request = request.bRequest;
                    setup.value = le16toh(request.wValue);
                    setup.index = le16toh(request.wIndex);
                    setup.length = le16toh(request.wLength);
                    answer(setup);
                    break;
                }
                default:
                    break;
            }
        }
    }
}

void FunctionFsEndpoint0::answer(const SetupPacket& setup) {
    TransferOutcome outcome;
    if (setup.isDeviceToHost() || setup.length == 0 || board_.failureOfNextTransfer()) {
        // The board decides before anything moves; an injected failure so refuses the data
        // stage, as the board's would.
        outcome = board_.controlTransfer(setup, {});
    } else {
        // With the data stage taken the gadget layer completes the transfer, whatever the
        // board makes of it then.
        std::vector<std::uint8_t> data(setup.length);
        const ssize_t got = read(ep0_, data.data(), data.size());
        if (got < 0) {
            if (requestEnded(errno)) return;
            throw ep0Error("cannot read the data stage");
        }
        data.resize(static_cast<std::size_t>(got));
        outcome = board_.controlTransfer(setup, data);
        log_.append(formatTransferLine(board_number_, setup, outcome));
        return;
    }
    log_.append(formatTransferLine(board_number_, setup, outcome));

    // A call in the request's own direction completes its data or status stage, one in the
    // other direction stalls it.
    const bool in = setup.isDeviceToHost();
    ssize_t result = 0;
    switch (outcome.result) {
        case TransferResult::Ok:
        case TransferResult::Short:
            result = in ? write(ep0_, outcome.data.data(), outcome.data.size()) : read(ep0_, nullptr, 0);
            break;
        case TransferResult::Stall:
            result = in ? read(ep0_, nullptr, 0) : write(ep0_, nullptr, 0);
            break;
        case TransferResult::Timeout:
            dropUnanswered(in);
            break;
        case TransferResult::Unplugged:
            pull_out_();
            break;
    }
    if (result < 0 && !requestEnded(errno) && !stalled(errno)) throw ep0Error("cannot answer a request");
}

void FunctionFsEndpoint0::dropUnanswered(bool device_to_host) {
    std::this_thread::sleep_for(UNANSWERED_HOLD);
    // Still pending, the request is stalled now, with nobody waiting; ended meanwhile, EIDRM.
    const ssize_t result = device_to_host ? read(ep0_, nullptr, 0) : write(ep0_, nullptr, 0);
    if (result < 0 && !requestEnded(errno) && !stalled(errno)) throw ep0Error("cannot end a request");
}

}  // namespace fx2sim
