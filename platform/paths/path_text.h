#pragma once

#include <filesystem>
#include <string>

// Paths are UTF-8 text throughout both programs; std::filesystem takes and gives them in the
// system's own form (wide on Windows, where its narrow form is the ANSI code page).
namespace platform {

std::filesystem::path pathOf(const std::string& text);
std::string textOf(const std::filesystem::path& path);

}  // namespace platform
