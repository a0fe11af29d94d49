#pragma once

#include <string>

#include "files/run_folder.h"
#include "platform/files/output_file.h"
#include "platform/text/printf_like.h"

// A text file, its lines ending as the system's text files do (CR LF on Windows), in which every
// failure, from the open to the close, becomes a VantrelError naming the file. It is written as every output
// of the tools is (platform/files/output_file.h): a regular file is replaced only once its successor is
// complete and on the storage device, and a device or a FIFO is written through. A FIFO waits for its reader,
// and the stop check (platform/files/stop_check.h) may end that wait by throwing.
class CheckedOutputFile {
public:
    // kind names the file's form in messages: "hex" or "C". `filename` counts from `folder`.
    CheckedOutputFile(const char* filename, const char* kind, const RunFolder& folder);
    CheckedOutputFile(const CheckedOutputFile&) = delete;
    CheckedOutputFile& operator=(const CheckedOutputFile&) = delete;

    void print(const char* format, ...) PRINTF_LIKE(2, 3);

    // Writes what is left, and puts the file in place; both its contents and its name are on the
    // storage device when this returns. Without it, the old file stays as it was.
    void close();

private:
    void writePending();
    [[noreturn]] void fail(int error);

    std::string filename;
    const char* kind;
    platform::OutputFile file;
    std::string pending;
};
