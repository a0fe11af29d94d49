#include "files/checked_output_file.h"

#include <cstdarg>
#include <cstdio>

#include "error/vantrel_error.h"
#include "platform/files/file_system.h"

namespace {

// Text goes to the file in pieces of this size, so that a file is a few writes.
constexpr std::size_t kPieceSize = 0x10000;

}  // namespace

CheckedOutputFile::CheckedOutputFile(const char* filename, const char* kind, const RunFolder& folder)
    : filename(filename), kind(kind) {
    if (const platform::OutputResult failure = file.open(folder.pathOf(filename))) {
        VantrelError error("Unable to open %s file for saving '%s'", kind, filename);
        error.setAdvice("Reason: " + platform::reasonText(failure->error) + ".");
        throw error;
    }
}

void CheckedOutputFile::print(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    const int length = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (length > 0) {
        const std::size_t start = pending.size();
        pending.resize(start + static_cast<std::size_t>(length) + 1);
        vsnprintf(pending.data() + start, static_cast<std::size_t>(length) + 1, format, again);
        pending.resize(start + static_cast<std::size_t>(length));
    }
    va_end(again);
    if (pending.size() >= kPieceSize) {
        writePending();
    }
}

void CheckedOutputFile::close() {
    writePending();
    if (const platform::OutputResult failure = file.finish()) {
        fail(failure->error);
    }
}

void CheckedOutputFile::writePending() {
    if (const platform::OutputResult failure = file.write(platform::textFileBytes(pending))) {
        fail(failure->error);
    }
    pending.clear();
}

void CheckedOutputFile::fail(int error) {
    throw VantrelError("Failed to write %s file '%s' (%s)", kind, filename.c_str(),
                       platform::reasonText(error).c_str());
}
