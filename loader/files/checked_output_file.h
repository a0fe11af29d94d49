#pragma once

#include <cstdio>
#include <string>

// A text file written through the C library's streams in which every failure, from the open to
// the close, becomes a VantrelError naming the file. A file is replaced only once its successor
// is complete: the text goes to a temporary file beside it that takes its name at the close, so
// a failure leaves the old file as it was and no temporary file behind, and a kill at any moment
// leaves either the old file or the new one whole. Devices and FIFOs are written through and
// never removed; a symbolic link stays, and the file that it leads to is replaced. A FIFO waits
// for its reader, and a stop check (files/stoppable_open.h) may end that wait by throwing.
class CheckedOutputFile {
public:
    // kind names the file's form in messages: "hex" or "C".
    CheckedOutputFile(const char* filename, const char* kind);
    ~CheckedOutputFile();
    CheckedOutputFile(const CheckedOutputFile&) = delete;
    CheckedOutputFile& operator=(const CheckedOutputFile&) = delete;

    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Flushes, closes and puts the file in place; both its contents and its name are on the
    // storage device when this returns.
    void close();

private:
    // Both leave `file` null and errno set when the file cannot be opened.
    void openSuccessorOf(const std::string& target);
    [[noreturn]] void fail(int error);
    void discard();

    std::string filename;
    const char* kind;
    FILE* file = nullptr;
    // Empty when written through.
    std::string replaced;
    std::string temporary;
};
