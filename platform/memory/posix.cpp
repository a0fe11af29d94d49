// Address space on POSIX systems: anonymous mappings, huge pages by madvise.

#include <sys/mman.h>

#include <cstdint>

#include "platform/memory/address_space.h"

namespace platform {

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kWorthAHugePage = 0x10000;

std::uintptr_t roundUp(std::uintptr_t value) {
    // Works because the huge page size is a power of two: 0x200001 becomes 0x400000, while
    // 0x200000 stays as it is.
    return (value + kHugePage - 1) & ~(kHugePage - 1);
}

void* map(std::size_t size) {
    void* const mapping =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null; callers here test for null.
    return mapping == MAP_FAILED ? nullptr : mapping;
}

}  // namespace

Reservation reserveZeroedMemory(std::size_t size) {
    if (size < kWorthAHugePage) {
        // mmap refuses a length of zero, so an empty request still maps one byte's page.
        const std::size_t mapped = size == 0 ? 1 : size;
        return {static_cast<char*>(map(mapped)), mapped};
    }
    // Huge pages need an aligned start: map a huge page more than needed and give back the parts
    // outside the aligned range.
    const std::size_t rounded = roundUp(size);
    void* const mapping = map(rounded + kHugePage);
    if (mapping == nullptr) {
        return {};
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = roundUp(start);
    if (aligned > start) {
        ::munmap(mapping, aligned - start);
    }
    // With 3 MiB asked and the mapping at 3 MiB, 6 MiB are mapped up to 9 MiB; the head up to 4
    // MiB goes, then the tail from 8 MiB, leaving 4 MiB aligned.
    if (aligned - start < kHugePage) {
        ::munmap(reinterpret_cast<void*>(aligned + rounded), kHugePage - (aligned - start));
    }
    char* const data = reinterpret_cast<char*>(aligned);
    ::madvise(data, rounded, MADV_HUGEPAGE);
    // The rounded length, not the size asked for, is what releaseMemory must unmap.
    return {data, rounded};
}

void releaseMemory(const Reservation& reservation) {
    if (reservation.data != nullptr) {
        ::munmap(reservation.data, reservation.mapped);
    }
}

void requestHugePages(char* data, std::size_t size) {
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = roundUp(start);
    const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
    // Both ends round inwards: 4 MiB from 3 MiB on leaves 4 to 6 MiB. A range without a whole huge
    // page asks nothing.
    if (last > first) {
        ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
    }
}

}  // namespace platform
