#pragma once

#include <filesystem>
#include <string>

namespace tarnivo {

// Paths as text, for messages and command lines: their own bytes on POSIX systems, where nothing
// is re-encoded, and UTF-8 on Windows, whose paths are wide characters.
std::string pathText(const std::filesystem::path& path);
std::filesystem::path pathFromText(const std::string& text);

} // namespace tarnivo
