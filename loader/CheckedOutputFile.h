#pragma once

#include <cstdio>
#include <string>

// A text file written through the C library's streams in which every failure, from the
// open to the close, becomes a MyException naming the file. A regular file that could not
// be written completely is removed, so that a cut-off image never passes for a whole one.
class CheckedOutputFile {
public:
    // kind names the file's form in messages: "hex" or "C".
    CheckedOutputFile(const char* filename, const char* kind);
    ~CheckedOutputFile();
    CheckedOutputFile(const CheckedOutputFile&) = delete;
    CheckedOutputFile& operator=(const CheckedOutputFile&) = delete;

    void print(const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Flushes, optionally forces the contents onto the storage device, and closes.
    void close(bool sync_to_disk);

private:
    [[noreturn]] void fail(int error);
    void discard();

    std::string filename;
    const char* kind;
    FILE* file;
    bool regular_file = false;
};
