#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace tarnivo {

// A modal box with one OK button: the text as given, and beneath it, when there is one, a
// secondary text that explains or adds to it. Both are shown whole, however long the paths in them.
void showMessage(HWND owner, std::wstring_view caption, std::wstring_view text, std::wstring_view secondary,
                 PCWSTR icon);

// The box breaks lines only at spaces and cuts a longer run of text at its edge, which hides the
// end of a long path: such a run is broken after a folder's name (or anywhere, lacking one) so
// that no line holds more than LongestUnbrokenRun characters without a space.
inline constexpr std::size_t LongestUnbrokenRun = 48;
std::wstring wrappedAtFolders(std::wstring_view text);

} // namespace tarnivo
