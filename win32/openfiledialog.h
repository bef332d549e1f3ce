#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarnivo {

// The system's Open dialog for choosing several existing files at once, as many as the user
// likes: its buffer grows with the selection.
class OpenFileDialog {
public:
    std::wstring title;
    // Pairs of a description and its patterns, each ended by a null character.
    std::wstring filter;
    std::wstring defaultExtension;

    // The chosen files in the dialog's order; nothing when the user cancels. The dialog opens in
    // the folder of the files last chosen, at first in the user's Documents.
    std::vector<std::filesystem::path> Execute(HWND owner);

private:
    std::filesystem::path lastFolder_;
};

// The files that the dialog's result names: a single full path, or a folder followed by the
// names chosen in it; each ended by a null character, the whole by a second one.
std::vector<std::filesystem::path> chosenFiles(std::wstring_view result);

} // namespace tarnivo
