// Paths on Windows: UTF-16 for the system, UTF-8 for the programs.

#include <windows.h>

#include "platform/paths/path_text.h"
#include "platform/paths/wide_text.h"

namespace platform {

std::wstring widen(const std::string& text) {
    if (text.empty()) {
        // The conversion call fails on a length of zero, so empty text never reaches it.
        return {};
    }
    // Without a buffer the call only counts UTF-16 units; the explicit input length keeps a
    // terminator out of the count.
    const int length =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), wide.data(), length);
    return wide;
}

std::string narrow(const std::wstring& text) {
    if (text.empty()) {
        return {};
    }
    // Counts bytes first, since one unit may need up to three. The last two arguments must be null
    // for UTF-8.
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                           nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), utf8.data(), length, nullptr,
                        nullptr);
    return utf8;
}

std::filesystem::path pathOf(const std::string& text) {
    // A wide string enters the path unconverted, whereas plain text would be read in the ANSI code
    // page.
    return widen(text);
}

std::string textOf(const std::filesystem::path& path) {
    return narrow(path.native());
}

}  // namespace platform
