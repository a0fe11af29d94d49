// Address space on Windows: committed pages come zeroed on first touch. Large pages need a
// privilege that a console tool's user seldom has, so none are asked for.

#include <windows.h>

#include "platform/memory/address_space.h"

namespace platform {

Reservation reserveZeroedMemory(std::size_t size) {
    const std::size_t mapped = size == 0 ? 1 : size;
    return {static_cast<char*>(VirtualAlloc(nullptr, mapped, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE)),
            mapped};
}

void releaseMemory(const Reservation& reservation) {
    if (reservation.data != nullptr) {
        VirtualFree(reservation.data, 0, MEM_RELEASE);
    }
}

void requestHugePages(char*, std::size_t) {}

}  // namespace platform
