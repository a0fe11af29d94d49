#pragma once

#include <umockdev.h>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "board/board.h"
#include "board/transfer_log.h"
#include "host/gobject_ptr.h"
#include "host/serial_worker.h"

namespace fx2sim {

// Answers the usbfs ioctls that libusb sends to one board's device node while the board is
// plugged in once. A control URB is served by the board during its submission, on a thread of
// this device's own so that the testbed's ioctl thread goes on serving the other boards, and then
// queued for reaping, except those the board lets time out: they wait until libusb discards them.
// Interface 0 belongs to one open file at a time: another one's claim fails with EBUSY, as the
// kernel answers, until the holder releases it or closes. Once the board is unplugged, its open
// files get what the kernel gives them: URBs complete with ESHUTDOWN, every other ioctl fails
// with ENODEV.
class UsbfsDevice {
public:
    struct Events {
        // SETCONFIGURATION set this configuration.
        std::function<void(int configuration)> configuration_changed;
        // A transfer pulled the board out (an injected fault); the device is to go.
        std::function<void()> pulled_out;
    };

    UsbfsDevice(Board& board, int board_number, TransferLog& log, Events events);
    // Waits for a transfer under way.
    ~UsbfsDevice();
    UsbfsDevice(const UsbfsDevice&) = delete;
    UsbfsDevice& operator=(const UsbfsDevice&) = delete;

    UMockdevIoctlBase* handler() const { return handler_.get(); }

    // The board has been unplugged. Safe from any thread.
    void disconnect();

private:
    struct Urb {
        UMockdevIoctlClient* client;  // identity only: a URB is reaped through the fd it came from
        GObjectPtr<UMockdevIoctlData> urb;
        GObjectPtr<UMockdevIoctlData> buffer;
    };

    // A control URB on its way through the board, with the open file waiting for its submission.
    struct Submission {
        GObjectPtr<UMockdevIoctlClient> client;
        Urb urb;
        SetupPacket setup;
    };

    static gboolean onIoctl(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    static void onClientConnected(UMockdevIoctlBase* handler, UMockdevIoctlClient* client, gpointer self);
    void handleIoctl(UMockdevIoctlClient* client);
    void forgetClosedClients();

    // Each returns the ioctl result; a failure sets `error` to the errno to report. All run
    // with `mutex_` held.
    long setConfiguration(UMockdevIoctlData* arg, int& error);
    long claimInterface(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error);
    long releaseInterface(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error);
    // True when the URB went to the board; its ioctl is then completed from the board's thread.
    bool submitUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error);
    long reapUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error);
    long discardUrb(UMockdevIoctlClient* client, UMockdevIoctlData* arg, int& error);

    // On the board's thread.
    void serve(Submission& submission);

    Board& board_;
    const int board_number_;
    TransferLog& log_;
    const Events events_;
    GObjectPtr<UMockdevIoctlBase> handler_;

    // Guards what follows, shared by the testbed's ioctl thread, the board's thread and the
    // thread that unplugs the board.
    std::mutex mutex_;
    bool connected_ = true;
    int configuration_;
    // The open files of the node, kept until they are found closed.
    std::vector<GObjectPtr<UMockdevIoctlClient>> clients_;
    // The open file holding interface 0, if any.
    UMockdevIoctlClient* claimed_by_ = nullptr;
    std::deque<Urb> completed_;
    std::vector<Urb> in_flight_;

    // Last: its thread ends before anything it uses goes.
    SerialWorker board_thread_;
};

}  // namespace fx2sim
