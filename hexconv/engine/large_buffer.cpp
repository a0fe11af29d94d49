#include "engine/large_buffer.h"

#include <new>

LargeBuffer::LargeBuffer(std::size_t capacity)
    : reservation_(platform::reserveZeroedMemory(capacity)), capacity_(capacity) {
    if (reservation_.data == nullptr) {
        throw std::bad_alloc();
    }
}

LargeBuffer::~LargeBuffer() {
    platform::releaseMemory(reservation_);
}
