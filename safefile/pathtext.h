#pragma once

#include <filesystem>
#include <string>

namespace tarnivo {

// Paths as text, for messages and command lines: their own bytes on POSIX systems, where nothing
// is re-encoded, and UTF-8 on Windows, whose paths are wide characters (WTF-8: a surrogate that
// stands alone in a name, as NTFS allows, is kept, so that the text leads back to the same name).
std::string pathText(const std::filesystem::path& path);
std::filesystem::path pathFromText(const std::string& text);

// A path as messages show it: as it stands when it is printable text; otherwise (control
// characters, line and paragraph separators, bytes that are not UTF-8) quoted as GNU tools quote such names, in a
// form a POSIX shell takes back ('two'$'\n''lines.txt'), so that a name is always one line and
// nothing in it acts on a terminal.
std::string shownName(const std::filesystem::path& path);

} // namespace tarnivo
