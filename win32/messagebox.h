#pragma once

#include <windows.h>

#include <string_view>

namespace tarnivo {

// A modal box with one OK button: the text as given, and beneath it, when there is one, a
// secondary text that explains or adds to it.
void showMessage(HWND owner, std::wstring_view caption, std::wstring_view text, std::wstring_view secondary,
                 PCWSTR icon);

} // namespace tarnivo
