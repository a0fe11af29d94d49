#include "platform/files/temp_name.h"

#include <atomic>
#include <chrono>
#include <cstdint>

namespace platform::detail {

namespace {

// Room for the dot, the separator and the random part within the 255 of a name on every system.
constexpr std::size_t kMaxKeptName = 200;
constexpr int kRandomLetters = 6;

// splitmix64 over a counter that threads share; seeded by the clock and where the program lies.
std::uint64_t nextRandom() {
    static std::atomic<std::uint64_t> state{
        static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
        reinterpret_cast<std::uintptr_t>(&state)};
    std::uint64_t bits = state.fetch_add(0x9E3779B97F4A7C15u) + 0x9E3779B97F4A7C15u;
    bits = (bits ^ (bits >> 30)) * 0xBF58476D1CE4E5B9u;
    bits = (bits ^ (bits >> 27)) * 0x94D049BB133111EBu;
    return bits ^ (bits >> 31);
}

// At most kMaxKeptName bytes, never ending inside a UTF-8 sequence.
std::string keptPart(std::string name) {
    if (name.size() <= kMaxKeptName) {
        return name;
    }
    std::size_t end = kMaxKeptName;
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80) {
        --end;
    }
    name.resize(end);
    return name;
}

}  // namespace

std::string tempNameFor(const std::string& file_name) {
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string random(kRandomLetters, ' ');
    std::uint64_t bits = nextRandom();
    for (char& letter : random) {
        letter = kLetters[bits % 62];
        bits /= 62;
    }
    // Appended piece by piece: g++ 12 warns of an overlapping copy in a temporary string's insert.
    std::string name = ".";
    name.append(keptPart(file_name)).append(".").append(random);
    return name;
}

}  // namespace platform::detail
