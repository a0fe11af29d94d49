#pragma once

#include <cstdint>
#include <cstdio>

// Console hex dump: a header of column numbers, then rows of 16 cells under a six-digit
// address, on `stream`. Rows start on multiples of 16, so visibleIndex also picks the first byte's column.
template <typename T>
void printHexDump(const T* data, uint32_t size, uint32_t visibleIndex, FILE* stream = stdout) {
    constexpr uint32_t ROW_MASK = 0xF;
    constexpr int DIGITS = 2;

    fprintf(stream, "       ");
    for (unsigned column = 0; column <= ROW_MASK; column++) {
        fprintf(stream, "%*X ", DIGITS, column);
    }
    fprintf(stream, "\n");

    const uint32_t offset = visibleIndex & ROW_MASK;
    const unsigned long base = visibleIndex & ~ROW_MASK;
    // 64-bit so that a size near the 32-bit limit plus the offset cannot wrap.
    const uint64_t end = uint64_t{size} + offset;
    for (uint64_t i = 0; i < end; i++) {
        if ((i & ROW_MASK) == 0) {
            fprintf(stream, "%06lX: ", static_cast<unsigned long>(base + i));
        }
        if (i < offset) {
            fprintf(stream, "   ");
        } else {
            fprintf(stream, "%0*X ", DIGITS, static_cast<unsigned>(data[i - offset]));
        }
        if (((i + 1) & ROW_MASK) == 0) {
            fputc('\n', stream);
        }
    }
    fputc('\n', stream);
    fflush(stream);
}
