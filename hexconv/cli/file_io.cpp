#include "cli/file_io.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>

#include "cli/console.h"
#include "platform/files/output_file.h"
#include "platform/memory/address_space.h"

namespace {

constexpr std::size_t kCacheLine = 64;
// As large as stays in the processor's caches between reading and using it.
constexpr std::size_t kPieceSize = 0x40000;

// The open and create messages carry the system's reason in themselves.
FileFailure openError(const std::string& name, int error) {
    return {"Unable to open file " + inQuotes(name) + ": " + platform::reasonText(error)};
}

FileFailure createError(const std::string& name, int error) {
    return {"Unable to create file " + inQuotes(name) + ": " + platform::reasonText(error)};
}

FileFailure writeError(int error) {
    return {"Stream write error", error};
}

FileFailure readError() {
    return {"Stream read error"};
}

// Room for a large file's contents, in huge pages where the system gives them on request: reading
// 16 MiB then takes eight page faults instead of four thousand.
void reserveLarge(std::string& contents, std::size_t size) {
    contents.reserve(size);
    platform::requestHugePages(contents.data(), size);
}

FileFailure outputError(const std::string& name, const platform::OutputError& failure) {
    return failure.step == platform::OutputStep::Write ? writeError(failure.error)
                                                       : createError(name, failure.error);
}

}  // namespace

InputFile::~InputFile() {
    if (fd_ >= 0) {
        platform::closeFile(fd_);
    }
}

FileResult InputFile::open(const std::string& name) {
    fd_ = platform::openForReading(name);
    if (fd_ < 0) {
        return openError(name, errno);
    }
    facts_ = platform::factsOfOpenFile(fd_);
    return std::nullopt;
}

FileResult readWholeFile(const InputFile& input, std::string& contents, std::size_t limit) {
    const int fd = input.fd();
    const platform::FileFacts& info = input.facts();
    const bool regular = info.kind == platform::FileKind::Regular;
    // One byte more than a regular file reports, so that the read which meets its end needs no
    // growth; other kinds report no useful size.
    constexpr std::size_t kUnknownSizeStep = 0x10000;
    const std::size_t expected = regular ? static_cast<std::size_t>(info.size) + 1 : kUnknownSizeStep;
    reserveLarge(contents, std::min(limit, expected));
    contents.resize(std::min(limit, expected));
    std::size_t done = 0;
    bool failed = false;
    while (done < limit) {
        if (done == contents.size()) {
            contents.resize(std::min(limit, std::max(kUnknownSizeStep, contents.size() * 2)));
        }
        std::size_t wanted = contents.size() - done;
        if (done == 0 && wanted > kUnknownSizeStep) {
            // Up to a cache line boundary first: the kernel copies into aligned memory more than
            // twice as fast.
            const std::size_t misaligned = reinterpret_cast<std::uintptr_t>(contents.data()) % kCacheLine;
            wanted = misaligned != 0 ? kCacheLine - misaligned : wanted;
        }
        const long got = platform::readSome(fd, contents.data() + done, wanted);
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        done += static_cast<std::size_t>(got);
        if (regular && info.size > 0 && done == info.size) {
            // All that the file held when it was opened: one read less for each file of a mask.
            // Files that report no size (/proc) or another one (sysfs, a file that shrank) are
            // read until the end shows.
            break;
        }
    }
    contents.resize(done);
    if (failed) {
        return readError();
    }
    return std::nullopt;
}

FileResult readWholeFile(const InputFile& input, LargeBuffer& buffer, std::size_t& size) {
    const platform::FileFacts& info = input.facts();
    size = 0;
    while (size < buffer.capacity()) {
        const long got = platform::readSome(input.fd(), buffer.data() + size, buffer.capacity() - size);
        if (got < 0) {
            return readError();
        }
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
        if (info.kind == platform::FileKind::Regular && info.size > 0 && size == info.size) {
            break;  // as above
        }
    }
    return std::nullopt;
}

PieceReader::PieceReader(const InputFile& input)
    : input_(input),
      left_(input.facts().kind == platform::FileKind::Regular && input.facts().size > 0
                ? static_cast<std::size_t>(input.facts().size)
                : std::numeric_limits<std::size_t>::max()),
      piece_(std::min(kPieceSize, left_)) {}

std::string_view PieceReader::next() {
    if (left_ == 0 || failure_) {
        return {};
    }
    const long got = platform::readSome(input_.fd(), piece_.data(), std::min(piece_.capacity(), left_));
    if (got < 0) {
        failure_ = readError();
        return {};
    }
    if (left_ != std::numeric_limits<std::size_t>::max()) {
        left_ -= static_cast<std::size_t>(got);
    }
    return {piece_.data(), static_cast<std::size_t>(got)};
}

FileResult readFileInPieces(const InputFile& input, const std::function<bool(std::string_view)>& consume) {
    PieceReader reader(input);
    for (std::string_view piece = reader.next(); !piece.empty() && consume(piece); piece = reader.next()) {
    }
    return reader.failure();
}

bool rewind(const InputFile& input) {
    return platform::rewindFile(input.fd());
}

OutputNode lookUpOutput(const std::string& name) {
    return platform::factsOfPath(name);
}

bool isInputFile(const OutputNode& output, const InputFile& input) {
    return platform::sameFile(output, input.facts());
}

bool isNamedFile(const OutputNode& output, const std::string& name) {
    return platform::sameFile(output, platform::factsOfPath(name));
}

FileResult writeOutputFile(const std::string& name, std::string_view contents) {
    bool handed_out = false;
    return writeOutputFile(name, [&] {
        const std::string_view piece = handed_out ? std::string_view() : contents;
        handed_out = true;
        return piece;
    });
}

FileResult writeOutputFile(const std::string& name, const OutputPieces& pieces) {
    platform::OutputFile output;
    if (const platform::OutputResult failure = output.open(name)) {
        return outputError(name, *failure);
    }
    // When making a piece throws, the output goes with it: the old file stays.
    for (std::string_view piece = pieces(); !piece.empty(); piece = pieces()) {
        if (const platform::OutputResult failure = output.write(piece)) {
            return outputError(name, *failure);
        }
    }
    if (const platform::OutputResult failure = output.finish()) {
        return outputError(name, *failure);
    }
    return std::nullopt;
}
