#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tarnivo {

// A path as it fits `width` pixels in the window's font: cut from its start, keeping the file's
// name and the folders nearest to it (see shortenedPath).
std::wstring elidedPath(HWND window, std::wstring_view path, int width);

} // namespace tarnivo
