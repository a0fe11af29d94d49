#pragma once

#include <string>

// UTF-8 text and the UTF-16 of Windows' "W" calls, for the Windows implementations alone: the
// "A" calls would take the ANSI code page, where names outside it break.
namespace platform {

std::wstring widen(const std::string& text);
std::string narrow(const std::wstring& text);

}  // namespace platform
