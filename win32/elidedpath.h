#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tarnivo {

// A path as it fits `width` pixels in the window's font: cut in the middle, so that the file's
// own name stays whole at the end.
std::wstring elidedPath(HWND window, std::wstring_view path, int width);

} // namespace tarnivo
