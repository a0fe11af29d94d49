#include "host/uevent_sender.h"

#include <arpa/inet.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

namespace fx2sim {

namespace {

// The header of a message from udev to libudev's monitors, which filter on the hashes in it.
struct MonitorHeader {
    char prefix[8];
    std::uint32_t magic;
    std::uint32_t header_size;
    std::uint32_t properties_offset;
    std::uint32_t properties_length;
    std::uint32_t subsystem_hash;
    std::uint32_t devtype_hash;
    std::uint32_t tag_bloom_high;
    std::uint32_t tag_bloom_low;
};

constexpr std::uint32_t MONITOR_MAGIC = 0xfeedcafe;

// MurmurHash2 with the length as its seed, the hash libudev filters with.
std::uint32_t filterHash(std::string_view text) {
    constexpr std::uint32_t m = 0x5bd1e995;
    auto length = static_cast<std::uint32_t>(text.size());
    std::uint32_t hash = length;
    const auto* data = reinterpret_cast<const unsigned char*>(text.data());
    for (; length >= 4; data += 4, length -= 4) {
        std::uint32_t k;
        std::memcpy(&k, data, sizeof k);
        k *= m;
        k ^= k >> 24;
        k *= m;
        hash = hash * m ^ k;
    }
    switch (length) {
        case 3:
            hash ^= static_cast<std::uint32_t>(data[2]) << 16;
            [[fallthrough]];
        case 2:
            hash ^= static_cast<std::uint32_t>(data[1]) << 8;
            [[fallthrough]];
        case 1:
            hash ^= data[0];
            hash *= m;
    }
    hash ^= hash >> 13;
    hash *= m;
    hash ^= hash >> 15;
    return hash;
}

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// event<fd> as umockdev binds it, event<fd>-<pid> once sim/preload has given it a name of its own.
bool isListener(const std::filesystem::directory_entry& entry) {
    const std::string name = entry.path().filename().string();
    if (!name.starts_with("event")) return false;
    const std::string_view rest = std::string_view(name).substr(5);
    const std::size_t dash = rest.find('-');
    if (dash == std::string_view::npos) return allDigits(rest);
    return allDigits(rest.substr(0, dash)) && allDigits(rest.substr(dash + 1));
}

// Returns the errno of a failed send, 0 when it went out.
int sendTo(const std::filesystem::path& socket_path, const MonitorHeader& header,
           const std::string& properties) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string path = socket_path.string();
    if (path.size() >= sizeof address.sun_path) return ENAMETOOLONG;
    path.copy(address.sun_path, path.size());

    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return errno;
    const timeval patience{1, 0};
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);
    iovec parts[2] = {{const_cast<MonitorHeader*>(&header), sizeof header},
                      {const_cast<char*>(properties.data()), properties.size()}};
    msghdr message{};
    message.msg_name = &address;
    message.msg_namelen = sizeof address;
    message.msg_iov = parts;
    message.msg_iovlen = 2;
    const int error = sendmsg(fd, &message, MSG_NOSIGNAL) < 0 ? errno : 0;
    close(fd);
    return error;
}

}  // namespace

void UeventSender::send(const Uevent& event) {
    std::string properties;
    auto add = [&properties](std::string_view property) {
        properties.append(property);
        properties.push_back('\0');
    };
    add("ACTION=" + event.action);
    add("DEVPATH=" + event.devpath);
    add("SUBSYSTEM=" + event.subsystem);
    add("SEQNUM=" + std::to_string(++sequence_number_));
    for (const std::string& property : event.properties) add(property);

    MonitorHeader header{};
    std::memcpy(header.prefix, "libudev", 8);
    header.magic = htonl(MONITOR_MAGIC);
    header.header_size = sizeof header;
    header.properties_offset = sizeof header;
    header.properties_length = static_cast<std::uint32_t>(properties.size());
    header.subsystem_hash = htonl(filterHash(event.subsystem));
    header.devtype_hash = htonl(filterHash(event.devtype));

    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(root_dir_, ec)) {
        if (!isListener(entry)) continue;
        const int error = sendTo(entry.path(), header, properties);
        if (error == ECONNREFUSED) {
            // Its process has closed it; the socket file stays behind.
            std::filesystem::remove(entry.path(), ec);
        } else if (error != 0 && error != ENOENT) {
            std::fprintf(stderr, "fx2sim: cannot tell %s that %s %s: %s\n", entry.path().c_str(),
                         event.devpath.c_str(), event.action == "add" ? "arrived" : "left",
                         std::strerror(error));
        }
    }
}

}  // namespace fx2sim
