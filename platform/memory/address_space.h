#pragma once

#include <cstddef>

// Memory taken from the system as address space: each page costs nothing until it is first
// touched, and comes zeroed.
namespace platform {

struct Reservation {
    char* data = nullptr;  // null when the address space is not there
    std::size_t mapped = 0;
};

// At least size bytes; from 64 KiB on aligned for huge pages and asked to be in them where the
// system gives them on request.
Reservation reserveZeroedMemory(std::size_t size);
void releaseMemory(const Reservation& reservation);

// Asks for huge pages over the whole huge pages within [data, data + size) of memory taken
// otherwise (a string's); only a request, the memory works all the same without.
void requestHugePages(char* data, std::size_t size);

}  // namespace platform
