#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tarnivo {

// The core's texts are UTF-8; the system's are wide characters.
std::wstring widen(std::string_view utf8);

// A window's text, its length asked first.
std::wstring windowText(HWND window);

} // namespace tarnivo
