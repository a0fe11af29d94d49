// Memory for a large image or file, taken from the system as address space only.
#pragma once

#include <cstddef>

#include "platform/memory/address_space.h"

// Up to capacity bytes that cost nothing until they are touched: each page comes on first touch,
// already zeroed, and from 64 KiB on in 2 MiB huge pages where the system gives them on request
// (platform/memory). On some virtual machines the first touch of a 4 KiB page costs over 10 us and that of a
// huge page about as much as 16 small ones, and copying out of 4 KiB pages is slower too. Resident memory is
// what has been touched.
class LargeBuffer {
public:
    // Throws std::bad_alloc when the address space is not there.
    explicit LargeBuffer(std::size_t capacity);
    ~LargeBuffer();
    LargeBuffer(const LargeBuffer&) = delete;
    LargeBuffer& operator=(const LargeBuffer&) = delete;

    char* data() const { return reservation_.data; }
    std::size_t capacity() const { return capacity_; }

private:
    platform::Reservation reservation_;
    std::size_t capacity_ = 0;
};
