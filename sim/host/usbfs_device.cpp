#include "host/usbfs_device.h"

#include <linux/usbdevice_fs.h>
#include <sys/ioctl.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <optional>

namespace fx2sim {

namespace {

constexpr std::size_t SETUP_PACKET_SIZE = 8;
// What a recent kernel offers; libusb only needs to learn that the ioctl exists.
constexpr std::uint32_t CAPABILITIES = USBDEVFS_CAP_ZERO_PACKET | USBDEVFS_CAP_BULK_CONTINUATION |
                                       USBDEVFS_CAP_NO_PACKET_SIZE_LIM | USBDEVFS_CAP_REAP_AFTER_DISCONNECT;
constexpr unsigned BOARD_CONFIGURATION = 1;
constexpr unsigned BOARD_INTERFACE = 0;

// The client memory the ioctl argument points to, copied over; written back on completion.
GObjectPtr<UMockdevIoctlData> resolveArgument(UMockdevIoctlData* arg, std::size_t size) {
    return GObjectPtr<UMockdevIoctlData>(umockdev_ioctl_data_resolve(arg, 0, size, nullptr));
}

// The unsigned int that SETCONFIGURATION and the claim ioctls point to; nothing when the
// client's memory cannot be read.
std::optional<unsigned> readUnsignedArgument(UMockdevIoctlData* arg) {
    auto value = resolveArgument(arg, sizeof(unsigned));
    if (!value) return std::nullopt;
    unsigned result = 0;
    std::memcpy(&result, value->data, sizeof result);
    return result;
}

std::uint16_t littleEndian16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

SetupPacket parseSetupPacket(const std::uint8_t* bytes) {
    return {bytes[0], bytes[1], littleEndian16(bytes + 2), littleEndian16(bytes + 4),
            littleEndian16(bytes + 6)};
}

int urbStatus(TransferResult result) {
    switch (result) {
        case TransferResult::Ok:
        case TransferResult::Short:
            return 0;
        case TransferResult::Stall:
            return -EPIPE;
        case TransferResult::Timeout:
            return -ENOENT;
        case TransferResult::Unplugged:
            return -ESHUTDOWN;
    }
    return -EPROTO;
}

void completeUnplugged(usbdevfs_urb* urb) {
    urb->status = urbStatus(TransferResult::Unplugged);
    urb->actual_length = 0;
}

}  // namespace

UsbfsDevice::UsbfsDevice(Board& board, int board_number, TransferLog& log, Events events)
    : board_(board),
      board_number_(board_number),
      log_(log),
      events_(std::move(events)),
      handler_(umockdev_ioctl_base_new()),
      configuration_(board.config().configuration) {
    g_signal_connect(handler_.get(), "handle-ioctl", G_CALLBACK(&UsbfsDevice::onIoctl), this);
    g_signal_connect(handler_.get(), "client-connected", G_CALLBACK(&UsbfsDevice::onClientConnected), this);
}

UsbfsDevice::~UsbfsDevice() {
    // The testbed may still hold the handler; it must not call back into a dead object.
    g_signal_handlers_disconnect_by_data(handler_.get(), this);
}

gboolean UsbfsDevice::onIoctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    static_cast<UsbfsDevice*>(self)->handleIoctl(client);
    return TRUE;
}

// Every open file of the node is a client. This umockdev tells of a closed one only through its
// "connected" property, and without notifying, so the clients are looked at whenever it matters.
void UsbfsDevice::onClientConnected(UMockdevIoctlBase*, UMockdevIoctlClient* client, gpointer self) {
    auto* device = static_cast<UsbfsDevice*>(self);
    std::lock_guard lock(device->mutex_);
    device->forgetClosedClients();
    g_object_ref(client);
    device->clients_.emplace_back(client);
}

// A closed file gives up its claim and its URBs, as the kernel's release of the file does.
void UsbfsDevice::forgetClosedClients() {
    for (auto it = clients_.begin(); it != clients_.end();) {
        UMockdevIoctlClient* client = it->get();
        if (umockdev_ioctl_client_get_connected(client)) {
            ++it;
            continue;
        }
        if (claimed_by_ == client) claimed_by_ = nullptr;
        auto from = [client](const Urb& urb) { return urb.client == client; };
        completed_.erase(std::remove_if(completed_.begin(), completed_.end(), from), completed_.end());
        in_flight_.erase(std::remove_if(in_flight_.begin(), in_flight_.end(), from), in_flight_.end());
        it = clients_.erase(it);
    }
}

void UsbfsDevice::disconnect() {
    std::lock_guard lock(mutex_);
    connected_ = false;
    for (Urb& urb : in_flight_) {
        completeUnplugged(reinterpret_cast<usbdevfs_urb*>(urb.urb->data));
        completed_.push_back(std::move(urb));
    }
    in_flight_.clear();
}

void UsbfsDevice::handleIoctl(UMockdevIoctlClient* client) {
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    const auto request = umockdev_ioctl_client_get_request(client);
    int error = 0;
    long result = 0;
    std::unique_lock lock(mutex_);
    const int configuration_before = configuration_;
    // Reaping goes on after a disconnect until nothing is left, as the kernel allows.
    if (!connected_ && request != USBDEVFS_REAPURB && request != USBDEVFS_REAPURBNDELAY) {
        error = ENODEV;
    } else {
        switch (request) {
            case USBDEVFS_GET_CAPABILITIES: {
                auto caps = resolveArgument(arg, sizeof(std::uint32_t));
                if (!caps) {
                    error = EFAULT;
                    break;
                }
                std::memcpy(caps->data, &CAPABILITIES, sizeof CAPABILITIES);
                break;
            }
            case USBDEVFS_SETCONFIGURATION:
                result = setConfiguration(arg, error);
                break;
            case USBDEVFS_CLAIMINTERFACE:
            case USBDEVFS_DISCONNECT_CLAIM:
                // Both start with the interface number.
                result = claimInterface(client, arg, error);
                break;
            case USBDEVFS_RELEASEINTERFACE:
                result = releaseInterface(client, arg, error);
                break;
            case USBDEVFS_GETDRIVER:
            case USBDEVFS_IOCTL:
                // No kernel driver is bound to our interface, so there is nothing to name or detach.
                error = ENODATA;
                break;
            case USBDEVFS_SUBMITURB:
                if (submitUrb(client, arg, error)) return;
                result = -1;
                break;
            case USBDEVFS_REAPURB:
            case USBDEVFS_REAPURBNDELAY:
                result = reapUrb(client, arg, error);
                break;
            case USBDEVFS_DISCARDURB:
                result = discardUrb(client, arg, error);
                break;
            default:
                error = ENOTTY;
                break;
        }
    }
    const int configuration = configuration_;
    lock.unlock();
    // Outside the lock: the testbed takes its own while it unplugs a board, which takes ours.
    if (configuration != configuration_before) events_.configuration_changed(configuration);
    umockdev_ioctl_client_complete(client, error == 0 ? result : -1, error);
}

long UsbfsDevice::setConfiguration(UMockdevIoctlData* arg, int& error) {
    const auto value = readUnsignedArgument(arg);
    if (!value) {
        error = EFAULT;
        return -1;
    }
    const int requested = static_cast<int>(*value);
    log_.append(formatSetConfigurationLine(board_.now(), board_number_, requested));
    if (board_.config().set_configuration_errno) {
        error = *board_.config().set_configuration_errno;
        return -1;
    }
    if (requested != 0 && requested != static_cast<int>(BOARD_CONFIGURATION)) {
        error = EINVAL;
        return -1;
    }
    configuration_ = requested;
    return 0;
}

long UsbfsDevice::claimInterface(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error) {
    const auto interface = readUnsignedArgument(arg);
    if (!interface) {
        error = EFAULT;
        return -1;
    }
    if (board_.config().claim_errno) {
        error = *board_.config().claim_errno;
        return -1;
    }
    // An unconfigured device has no interfaces to claim.
    if (*interface != BOARD_INTERFACE || configuration_ != static_cast<int>(BOARD_CONFIGURATION)) {
        error = ENOENT;
        return -1;
    }
    forgetClosedClients();
    if (claimed_by_ != nullptr && claimed_by_ != client) {
        error = EBUSY;
        return -1;
    }
    claimed_by_ = client;
    return 0;
}

long UsbfsDevice::releaseInterface(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error) {
    const auto interface = readUnsignedArgument(arg);
    if (!interface) {
        error = EFAULT;
        return -1;
    }
    if (*interface != BOARD_INTERFACE || claimed_by_ != client) {
        error = EINVAL;
        return -1;
    }
    claimed_by_ = nullptr;
    return 0;
}

bool UsbfsDevice::submitUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error) {
    auto urb_data = resolveArgument(arg, sizeof(usbdevfs_urb));
    if (!urb_data) {
        error = EFAULT;
        return false;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(urb_data->data);
    if (urb->type != USBDEVFS_URB_TYPE_CONTROL || urb->buffer_length < static_cast<int>(SETUP_PACKET_SIZE)) {
        error = EINVAL;
        return false;
    }
    GObjectPtr<UMockdevIoctlData> buffer(
        umockdev_ioctl_data_resolve(urb_data.get(), offsetof(usbdevfs_urb, buffer),
                                    static_cast<std::size_t>(urb->buffer_length), nullptr));
    if (!buffer) {
        error = EFAULT;
        return false;
    }
    const SetupPacket setup = parseSetupPacket(buffer->data);
    if (SETUP_PACKET_SIZE + setup.length > static_cast<std::size_t>(urb->buffer_length)) {
        error = EINVAL;
        return false;
    }
    g_object_ref(client);
    // Shared only because a task must be copyable; the board's thread is its one user.
    auto submission = std::make_shared<Submission>(Submission{
        GObjectPtr<UMockdevIoctlClient>(client), Urb{client, std::move(urb_data), std::move(buffer)}, setup});
    board_thread_.post([this, submission] { serve(*submission); });
    return true;
}

void UsbfsDevice::serve(Submission& submission) {
    const SetupPacket& setup = submission.setup;
    std::uint8_t* data_stage = submission.urb.buffer->data + SETUP_PACKET_SIZE;
    const TransferOutcome outcome = board_.controlTransfer(setup, {data_stage, setup.length});
    log_.append(formatTransferLine(board_number_, setup, outcome));
    if (outcome.result == TransferResult::Unplugged) events_.pulled_out();

    auto* urb = reinterpret_cast<usbdevfs_urb*>(submission.urb.urb->data);
    {
        std::lock_guard lock(mutex_);
        if (!connected_) {
            completeUnplugged(urb);
            completed_.push_back(std::move(submission.urb));
        } else if (outcome.result == TransferResult::Timeout) {
            in_flight_.push_back(std::move(submission.urb));
        } else {
            if (setup.isDeviceToHost()) std::copy(outcome.data.begin(), outcome.data.end(), data_stage);
            urb->status = urbStatus(outcome.result);
            urb->actual_length = static_cast<int>(outcome.data.size());
            completed_.push_back(std::move(submission.urb));
        }
    }
    umockdev_ioctl_client_complete(submission.client.get(), 0, 0);
}

long UsbfsDevice::reapUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error) {
    auto found = std::find_if(completed_.begin(), completed_.end(),
                              [client](const Urb& urb) { return urb.client == client; });
    if (found == completed_.end()) {
        // REAPURB would block; nothing here ever completes later without a discard, and
        // libusb only reaps without delay, so both answer alike.
        error = EAGAIN;
        return -1;
    }
    auto pointer = resolveArgument(arg, sizeof(void*));
    if (!pointer) {
        error = EFAULT;
        return -1;
    }
    umockdev_ioctl_data_set_ptr(pointer.get(), 0, found->urb.get());
    completed_.erase(found);
    return 0;
}

long UsbfsDevice::discardUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error) {
    gulong address = 0;
    std::memcpy(&address, arg->data, sizeof address);
    auto found = std::find_if(in_flight_.begin(), in_flight_.end(), [client, address](const Urb& urb) {
        return urb.client == client && urb.urb->client_addr == address;
    });
    if (found == in_flight_.end()) {
        // Already completed: libusb then reaps it as usual.
        error = EINVAL;
        return -1;
    }
    auto* urb = reinterpret_cast<usbdevfs_urb*>(found->urb->data);
    urb->status = urbStatus(TransferResult::Timeout);
    urb->actual_length = 0;
    completed_.push_back(std::move(*found));
    in_flight_.erase(found);
    return 0;
}

}  // namespace fx2sim
