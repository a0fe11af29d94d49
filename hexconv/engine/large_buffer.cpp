#include "engine/large_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <new>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
constexpr std::size_t kWorthAHugePage = 0x10000;

std::uintptr_t roundUp(std::uintptr_t value) {
    return (value + kHugePage - 1) & ~(kHugePage - 1);
}

}  // namespace

LargeBuffer::LargeBuffer(std::size_t capacity) : capacity_(capacity) {
    if (capacity < kWorthAHugePage) {
        mapped_ = capacity == 0 ? 1 : capacity;
        void* const mapping = ::mmap(nullptr, mapped_, PROT_READ | PROT_WRITE,
                                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapping == MAP_FAILED) {
            throw std::bad_alloc();
        }
        data_ = static_cast<char*>(mapping);
        return;
    }
    // Huge pages need an aligned start: map a huge page more than needed and give back the parts
    // outside the aligned range.
    const std::size_t size = roundUp(capacity);
    void* const mapping = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE,
                                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (mapping == MAP_FAILED) {
        throw std::bad_alloc();
    }
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    const std::uintptr_t aligned = roundUp(start);
    if (aligned > start) {
        ::munmap(mapping, aligned - start);
    }
    if (aligned - start < kHugePage) {
        ::munmap(reinterpret_cast<void*>(aligned + size), kHugePage - (aligned - start));
    }
    data_ = reinterpret_cast<char*>(aligned);
    mapped_ = size;
    // Only a request: without huge pages the memory works all the same.
    ::madvise(data_, mapped_, MADV_HUGEPAGE);
}

LargeBuffer::~LargeBuffer() {
    ::munmap(data_, mapped_);
}
