#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "engine/large_buffer.h"
#include "platform/files/file_system.h"

// A failed file operation: the message of its error line and, where the message does not say it
// already, the system's reason (an errno value; 0 for none) for a line of its own.
struct FileFailure {
    std::string message;
    int reason = 0;
};
using FileResult = std::optional<FileFailure>;

// Each returns the failure, or nothing when the operation succeeded.

// An input file, open for reading as long as the object lives.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // Opens name for reading.
    FileResult open(const std::string& name);
    int fd() const { return fd_; }
    // What the file was when it was opened: its kind, size and identity.
    const platform::FileFacts& facts() const { return facts_; }

private:
    int fd_ = -1;
    platform::FileFacts facts_;
};

// Reads the file to its end, whatever size the file system reports for it (pipes, devices and
// /proc files report none), but no more than limit bytes: a caller that takes at most N bytes
// passes N + 1 and learns that there are more without reading them all. A regular file has been
// read whole once it gave the size that it reported when it was opened.
FileResult readWholeFile(const InputFile& input, std::string& contents, std::size_t limit);

// The same into buffer, as far as its capacity; size is what was read.
FileResult readWholeFile(const InputFile& input, LargeBuffer& buffer, std::size_t& size);

// The file from where it stands to its end as readWholeFile reads it, piece by piece in memory of
// the reader's own, which stays in the processor's caches, being used again for each piece, and
// is no larger than a regular file needs.
class PieceReader {
public:
    explicit PieceReader(const InputFile& input);

    // The next piece, valid until the next call; empty at the end, also after a failure.
    std::string_view next();
    // Why the pieces ended, if they ended early.
    const FileResult& failure() const { return failure_; }

private:
    const InputFile& input_;
    std::size_t left_;  // of a regular file's reported size; no limit for other files
    LargeBuffer piece_;
    FileResult failure_;
};

// Hands the file from where it stands to consume piece by piece, until consume returns false.
FileResult readFileInPieces(const InputFile& input, const std::function<bool(std::string_view)>& consume);

// Goes back to the start of a regular file, so that it can be read once more; false for other
// kinds, which give their contents only once.
bool rewind(const InputFile& input);

// What an output's name leads to, links followed, looked up once for the check against the input.
using OutputNode = platform::FileFacts;
OutputNode lookUpOutput(const std::string& name);

// Whether the output is the input file itself, under another name or through links.
bool isInputFile(const OutputNode& output, const InputFile& input);
// The same for an input that is not open, found by name.
bool isNamedFile(const OutputNode& output, const std::string& name);

// Writes contents as the file name, as every output of the tools is written
// (platform/files/output_file.h): a regular file, also one that name reaches through symbolic
// links (which stay links), is replaced only once its successor is complete, so that a failure
// never leaves a partial file and never touches an older file of that name; a device or a FIFO is
// written through, and its write errors are reported.
FileResult writeOutputFile(const std::string& name, std::string_view contents);

// The contents of an output piece by piece, in order; an empty piece ends them. When making a
// piece throws, the output is left as it was before (as far as it is not written through) and the
// exception goes on.
using OutputPieces = std::function<std::string_view()>;

// As above, for contents that are made while they are written, so that they never need to be
// in memory whole.
FileResult writeOutputFile(const std::string& name, const OutputPieces& pieces);
