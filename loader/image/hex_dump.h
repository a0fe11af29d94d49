#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

// Console hex dump: a header of column numbers, then rows of 16 cells under a six-digit
// address. Rows start on multiples of 16, so visibleIndex also picks the first byte's column.
template <typename T>
std::string hexDump(const T* data, uint32_t size, uint32_t visibleIndex) {
    constexpr uint32_t ROW_MASK = 0xF;
    constexpr int DIGITS = 2;
    char cell[24];

    std::string text = "       ";
    for (unsigned column = 0; column <= ROW_MASK; column++) {
        std::snprintf(cell, sizeof cell, "%*X ", DIGITS, column);
        text += cell;
    }
    text += '\n';

    const uint32_t offset = visibleIndex & ROW_MASK;
    const unsigned long base = visibleIndex & ~ROW_MASK;
    // 64-bit so that a size near the 32-bit limit plus the offset cannot wrap.
    const uint64_t end = uint64_t{size} + offset;
    for (uint64_t i = 0; i < end; i++) {
        if ((i & ROW_MASK) == 0) {
            std::snprintf(cell, sizeof cell, "%06lX: ", static_cast<unsigned long>(base + i));
            text += cell;
        }
        if (i < offset) {
            text += "   ";
        } else {
            std::snprintf(cell, sizeof cell, "%0*X ", DIGITS, static_cast<unsigned>(data[i - offset]));
            text += cell;
        }
        if (((i + 1) & ROW_MASK) == 0) {
            text += '\n';
        }
    }
    text += '\n';
    return text;
}
